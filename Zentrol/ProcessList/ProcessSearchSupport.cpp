#include "Zentrol/ProcessList/ProcessSearchSupport.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QStandardItemModel>

#include "Zentrol/ProcessList/FilterFactsProvider.h"
#include "core/process/ProcessFilterQuery.h"

namespace zentrol {

ProcessSearchSupport::ProcessSearchSupport(QLineEdit& field, ProcessMonitor& monitor, QObject* parent)
    : QObject(parent), field_(&field), monitor_(monitor), completer_(new QCompleter(this)),
      model_(new QStandardItemModel(this))
{
    for (const auto& [token, hint] : ProcessFilterQuery::hints) {
        auto* item = new QStandardItem(QString::fromUtf8(token.data(), static_cast<qsizetype>(token.size())) +
                                       QStringLiteral("  ") +
                                       QString::fromUtf8(hint.data(), static_cast<qsizetype>(hint.size())));
        item->setData(QString::fromUtf8(token.data(), static_cast<qsizetype>(token.size())), Qt::UserRole);
        model_->appendRow(item);
    }
    completer_->setModel(model_);
    completer_->setWidget(&field);
    completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    connect(completer_, qOverload<const QModelIndex&>(&QCompleter::activated), this, [this](const QModelIndex& index) {
        choose(index.data(Qt::UserRole).toString().toStdString());
    });
    connect(&field, &QLineEdit::textChanged, this, &ProcessSearchSupport::textChanged);
}

ProcessSearchSupport::~ProcessSearchSupport() { FilterFactsProvider::shared().run({}, monitor_); }

std::vector<std::pair<std::string, std::string>> ProcessSearchSupport::suggestions(const std::string& text)
{
    std::vector<std::pair<std::string, std::string>> out;
    if (!text.empty() && text.back() != ' ') return out;
    for (const auto& [token, hint] : ProcessFilterQuery::hints) out.emplace_back(token, hint);
    return out;
}

void ProcessSearchSupport::choose(const std::string& token)
{
    if (!field_) return;
    field_->setText(QString::fromStdString(ProcessFilterQuery::appendingWord(token, field_->text().toStdString())));
}

void ProcessSearchSupport::textChanged(const QString& text)
{
    const std::string typed = text.toStdString();
    FilterFactsProvider::shared().run(ProcessFilterQuery(typed).needs(), monitor_);
    if (!field_ || !field_->hasFocus()) return;
    if (suggestions(typed).empty()) {
        completer_->popup()->hide();
    } else {
        completer_->setCompletionPrefix(QString());
        completer_->complete();
    }
}

}  // namespace zentrol
