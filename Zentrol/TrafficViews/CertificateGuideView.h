#pragma once

#include <QWidget>

#include <functional>
#include <string>

class QLabel;

namespace zentrol {

class HalvoraButton;
class SymbolView;
class TrafficInspectorStore;

// The Certificate tab: four steps to HTTPS decryption (create, trust,
// choose domains, other devices), the readiness reached, and removal.
class CertificateGuideView : public QWidget {
    Q_OBJECT
public:
    explicit CertificateGuideView(TrafficInspectorStore& store, QWidget* parent = nullptr);

    // The public copy of the certificate: "Zentrol-Debugging-CA.cer" in the
    // inspector folder.
    std::string publicCertificatePath() const;
    void createCertificate();
    void trustCertificate();
    void removeCertificate();

    QLabel* statusText() const { return status_; }
    // The sentence of a certificate it couldn't read, under the status.
    QLabel* damageText() const { return damage_; }
    QWidget* workingNote() const { return spinner_; }
    HalvoraButton* createButton() const { return create_; }
    QWidget* manualButtons() const { return manual_; }
    HalvoraButton* revealButton() const { return reveal_; }
    HalvoraButton* removeButton() const { return remove_; }
    bool busy() const { return busy_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Shows the note and hands back what ends it.
    std::function<void()> beginBusy();
    void refresh();

    TrafficInspectorStore& store_;
    SymbolView* seal_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* damage_ = nullptr;
    QWidget* spinner_ = nullptr;
    HalvoraButton* create_ = nullptr;
    QWidget* manual_ = nullptr;
    HalvoraButton* reveal_ = nullptr;
    HalvoraButton* remove_ = nullptr;
    bool busy_ = false;
};

}  // namespace zentrol
