#include "Zentrol/ProcessList/ProcessColumnStore.h"

#include "zentrol/platform/SettingsStore.h"

namespace zentrol {

namespace {

ProcessColumnLayout loadLayout(const SettingsStore& settings)
{
    const std::optional<std::string> data = settings.dataValue(ProcessColumnLayout::defaultsKey);
    if (data) {
        if (auto layout = ProcessColumnLayout::decoded(std::string_view(*data))) return *layout;
    }
    return ProcessColumnLayout::defaultLayout();
}

}  // namespace

ProcessColumnStore::ProcessColumnStore(SettingsStore& settings, QObject* parent)
    : QObject(parent), settings_(&settings), layout_(loadLayout(settings))
{
}

ProcessColumnStore& ProcessColumnStore::shared(SettingsStore& settings)
{
    static ProcessColumnStore* store = new ProcessColumnStore(settings);
    if (store->settings_ != &settings) {
        store->settings_ = &settings;
        store->setLayout(loadLayout(settings));
    }
    return *store;
}

void ProcessColumnStore::setLayout(ProcessColumnLayout layout)
{
    if (layout == layout_) return;
    layout_ = std::move(layout);
    emit changed();
}

void ProcessColumnStore::setMode(ProcessViewMode mode)
{
    if (mode == mode_) return;
    mode_ = mode;
    emit changed();
}

template <class Edit>
void ProcessColumnStore::edit(Edit&& change)
{
    ProcessColumnLayout copy = layout_;
    change(copy);
    setLayout(std::move(copy));
    persistLayout();
}

void ProcessColumnStore::setWidth(double width, ProcessColumnID column, bool persist)
{
    ProcessColumnLayout copy = layout_;
    copy.setWidth(width, column, modeKey(mode_));
    setLayout(std::move(copy));
    if (persist) persistLayout();
}

void ProcessColumnStore::moveColumn(ProcessColumnID column, ProcessColumnID onto)
{
    edit([&](ProcessColumnLayout& l) { l.move(column, onto); });
}

void ProcessColumnStore::moveColumn(ProcessColumnID column, int64_t offset)
{
    edit([&](ProcessColumnLayout& l) { l.move(column, offset); });
}

void ProcessColumnStore::hideColumn(ProcessColumnID column)
{
    edit([&](ProcessColumnLayout& l) { l.setVisible(column, false); });
}

void ProcessColumnStore::setColumn(ProcessColumnID column, bool visible)
{
    edit([&](ProcessColumnLayout& l) { l.setVisible(column, visible); });
}

void ProcessColumnStore::resetColumns()
{
    edit([](ProcessColumnLayout& l) { l.reset(); });
}

void ProcessColumnStore::persistLayout()
{
    if (auto data = layout_.encodedData()) (void)settings_->setData(ProcessColumnLayout::defaultsKey, std::move(*data));
}

}  // namespace zentrol
