#pragma once

#include <QWidget>

#include "core/process/ProcessFilterQuery.h"

namespace zentrol {

// The thin bar above the process list that shows how the search text was
// read: a chip per filter word, an underlined chip per word that can't be
// read, and the first such word's explanation. Hidden when the text holds
// neither. Display only.
class FilterWordsBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 26;

    explicit FilterWordsBar(QWidget* parent = nullptr);

    void setQuery(ProcessFilterQuery query);
    const ProcessFilterQuery& query() const { return query_; }
    static bool isShown(const ProcessFilterQuery& query) { return query.hasTerms() || !query.issues.empty(); }
    static QString label(const ProcessFilterQuery::Term& term);
    // The chips' rectangles and texts, in order (terms, then issues).
    struct Chip {
        QRectF rect;
        QString text;
        bool issue = false;
        QString help;
    };
    std::vector<Chip> chips() const;
    QRectF messageRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    ProcessFilterQuery query_;
};

}  // namespace zentrol
