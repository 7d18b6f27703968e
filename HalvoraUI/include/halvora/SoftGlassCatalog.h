#pragma once

#include <QWidget>

namespace zentrol {

class SoftCapsuleButton;
class SoftGlassPanel;
class SoftSegmented;
class SoftDockTextField;

// The glass family's reference page: every component in a captioned
// section, drawn in whichever appearance is in effect.
class SoftGlassCatalog : public QWidget {
    Q_OBJECT
public:
    explicit SoftGlassCatalog(QWidget* parent = nullptr);

    const QString& segment() const { return segment_; }
    const QString& note() const { return note_; }
    bool showsCard() const { return showsCard_; }

    SoftSegmented* segmentedControl() const { return segmented_; }
    SoftDockTextField* noteField() const { return noteField_; }
    SoftCapsuleButton* transitionButton() const { return transitionButton_; }
    SoftGlassPanel* transitionPanel() const { return transitionPanel_; }
    QWidget* page() const { return page_; }

    // The page background: white level 0.11 in dark, 0.965 in light.
    static QColor background(bool isDark);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void toggleCard();

    QString segment_ = QStringLiteral("Day");
    QString note_;
    bool showsCard_ = true;
    QWidget* page_;
    SoftSegmented* segmented_;
    SoftDockTextField* noteField_;
    SoftCapsuleButton* transitionButton_;
    SoftGlassPanel* transitionPanel_;
};

}  // namespace zentrol
