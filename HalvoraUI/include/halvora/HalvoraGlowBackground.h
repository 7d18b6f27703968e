#pragma once

#include <QWidget>

namespace zentrol {

// Kept for callers of the glow background: it draws nothing and lets clicks
// through to what lies beneath.
class HalvoraGlowBackground : public QWidget {
    Q_OBJECT
public:
    explicit HalvoraGlowBackground(QWidget* parent = nullptr) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
};

}  // namespace zentrol
