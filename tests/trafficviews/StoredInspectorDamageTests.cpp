// The Traffic Inspector's stored files damaged in the composed app: the
// certificate's key or certificate item in the key store (a pipe or a folder
// among the damages), the key store's folder itself (a file or a link to
// nothing in its place), and the rules file as a link to nothing, a pipe or a
// folder. Each is kept and said in the inspector (and the
// certificate in its Certificate tab), and "Create Certificate" asks before it
// replaces one clients may trust, deleting nothing the user did not agree to
// replace. Renders to $ZENTROL_UI_SNAPSHOT_DIR.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QDesktopServices>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>

#include <nlohmann/json.hpp>

#include "Zentrol/App/AppInstance.h"
#include "Zentrol/App/ZentrolApp.h"
#include "Zentrol/App/ZentrolOnboarding.h"
#include "Zentrol/Live/AppWindows.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/MainWindow/MainWindow.h"
#include "Zentrol/Network/NetworkSectionView.h"
#include "Zentrol/TrafficEngine/CertificateAuthority.h"
#include "Zentrol/TrafficEngine/TrafficInspectorStore.h"
#include "Zentrol/TrafficViews/CertificateGuideView.h"
#include "Zentrol/TrafficViews/InspectorToolsView.h"
#include "Zentrol/TrafficViews/SymbolButton.h"
#include "Zentrol/TrafficViews/TrafficInspectorView.h"
#include "Zentrol/Views/SignalConfirmation.h"
#include "core/common/AtomicFile.h"
#include "core/common/ZentrolPaths.h"
#include "halvora/HalvoraButton.h"
#include "halvora/HalvoraThemeStore.h"
#include "halvora/SoftSegmented.h"
#include "platform/linux/AnchorTrustSettings.h"
#include "platform/linux/PlistSettingsStore.h"
#include "tests/support/HugeFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/trafficviews/TrafficViewsRig.h"
#include "tests/ui/LaunchedApp.h"
#include "tests/ui/UiTestSupport.h"

namespace zentrol {
namespace {

using test::waitFor;

// The app launched on the Network section's Traffic Inspector tab, as the
// user opens it.
struct LaunchedInspector : test::LaunchedApp {
    QWidget* window = nullptr;
    TrafficInspectorView* inspector = nullptr;

    LaunchedInspector()
    {
        {
            PlistSettingsStore used(ZentrolPaths::settingsFile());
            (void)used.setBool(OnboardingWindowHost::defaultsKey, true);
        }
        if (!launch()) return;
        window = app->windows().window(AppWindows::mainID);
        if (!window) return;
        window->resize(MainWindow::defaultWidth, MainWindow::defaultHeight);
        test::activate(window);
        app->navigation().choose(ZentrolSection::network);
        QCoreApplication::processEvents();
        auto* section = window->findChild<NetworkSectionView*>();
        if (!section) return;
        const auto pickers = section->findChildren<SoftSegmented*>(Qt::FindDirectChildrenOnly);
        if (pickers.size() != 1) return;
        const int tab = static_cast<int>(pickers[0]->options().indexOf(QString::fromUtf8(rawValue(NetworkTab::inspector).data())));
        // No tab of that name leaves the inspector unfound, which the test asserts.
        QAbstractButton* segment = pickers[0]->segment(tab);
        if (!segment) return;
        QTest::mouseClick(segment, Qt::LeftButton);
        test::advanceClock(1);
        inspector = section->findChild<TrafficInspectorView*>();
    }
    std::string bannerText() const
    {
        return inspector->banner()->isVisibleTo(window) ? inspector->bannerText()->text().toStdString() : std::string();
    }

};

// The shared authority's key store: that of the home it was first used in,
// which another suite of this program may have had.
std::string keyStoreFolder()
{
    return ZentrolPaths::join(ZentrolPaths::folderOf(CertificateAuthority::shared().inspectorFolder()), "Keychain");
}

// The key store's item of the CA's key, or of its certificate.
std::string itemOf(bool key)
{
    for (const auto& entry : std::filesystem::directory_iterator(keyStoreFolder())) {
        if (entry.path().extension() != ".item") continue;
        const auto json = nlohmann::json::parse(test::readFile(entry.path().string()), nullptr, false);
        if (json.is_discarded()) continue;
        if (key ? json.value("tag", "") == CertificateAuthority::caKeyTag
                : json.value("label", "") == CertificateAuthority::caLabel && json.value("class", "") == "certificate")
            return entry.path().string();
    }
    return {};
}

// The shared authority keeps the key store and inspector folder of the home
// it was first used in: one home for the suite.
class StoredInspectorDamage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { home = new test::ScopedZentrolHome; }
    static void TearDownTestSuite()
    {
        delete TrafficInspectorStore::sharedIfCreated();
        delete home;
        home = nullptr;
    }
    void SetUp() override { (void)HalvoraThemeStore::shared(); }

    static test::ScopedZentrolHome* home;
};

test::ScopedZentrolHome* StoredInspectorDamage::home = nullptr;

struct ItemDamage {
    const char* name;
    bool key;  // the CA's key, else its certificate
    std::function<void(const std::string& path)> apply;
    bool link = false;
    bool unreadableByOwner = false;
    bool store = false;  // the key store's folder itself, not one item
    bool pipe = false;   // a named pipe, which no writer ever feeds
    bool folder = false;
    bool huge = false;  // sparse, far past the size an item may have
};

// The CA is made and trusted, then its key or certificate is damaged: the app
// says so where the certificate is met, keeps the damaged item, and creates
// a new certificate only once the user has agreed to replace it. The huge
// item's case runs in a child held to a memory bound, where reading it whole
// fails the case.
TEST_F(StoredInspectorDamage, AnUnreadableCertificateIsKeptSaidAndReplacedOnlyWhenTheUserAgrees)
{
    static test::SparseFile huge;
    const std::vector<ItemDamage> damages{
        {"key, garbage", true, [](const std::string& p) { test::writeFile(p, "this is not what Zentrol wrote\n"); }},
        {"certificate, half of it", false,
         [](const std::string& p) {
             const std::string bytes = test::readFile(p);
             test::writeFile(p, bytes.substr(0, bytes.size() / 2));
         }},
        {"key, a link to nothing", true,
         [](const std::string& p) {
             std::filesystem::remove(p);
             std::filesystem::create_symlink("/nowhere/zentrol-key", p);
         },
         true},
        {"certificate, mode 000", false, [](const std::string& p) { ASSERT_EQ(::chmod(p.c_str(), 0), 0); }, false, true},
        {"key, a pipe in its place", true,
         [](const std::string& p) {
             std::filesystem::remove(p);
             ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
         },
         false, false, false, true},
        {"certificate, a folder in its place", false,
         [](const std::string& p) {
             std::filesystem::remove(p);
             std::filesystem::create_directory(p);
         },
         false, false, false, false, true},
        {.name = "key, a huge sparse file",
         .key = true,
         .apply =
             [](const std::string& p) {
                 test::extendSparsely(p);
                 huge = test::SparseFile::of(p);
             },
         .huge = true},
        {"the key store, a file in its place", false,
         [](const std::string& p) {
             std::filesystem::remove_all(p);
             test::writeFile(p, "this is not a folder\n");
         },
         false, false, true},
        {"the key store, a link to nothing", false,
         [](const std::string& p) {
             std::filesystem::remove_all(p);
             std::filesystem::create_symlink("/nowhere/zentrol-key", p);
         },
         true, false, true},
    };
    constexpr const char* onlyCase = "ZENTROL_ITEM_CASE";
    for (const ItemDamage& damage : damages) {
        SCOPED_TRACE(damage.name);
        if (const char* only = std::getenv(onlyCase); only ? damage.name != std::string_view(only) : damage.huge) {
            if (!only) test::runThisTestAgainBounded({std::string(onlyCase) + "=" + damage.name});
            continue;
        }
        if (damage.unreadableByOwner && ::geteuid() == 0) {
            std::cout << damage.name << ": skipped: the superuser reads a mode-000 file\n";
            continue;
        }
        std::filesystem::remove_all(keyStoreFolder());
        std::filesystem::remove_all(keyStoreFolder() + ".unreadable");
        delete TrafficInspectorStore::sharedIfCreated();
        CertificateAuthority& authority = CertificateAuthority::shared();
        ASSERT_TRUE(authority.createAuthority("zentrol-test"));
        ASSERT_TRUE(authority.trustAuthority());
        const std::string earlier = *authority.installedCertificate();
        const std::string publicCopy = test::readFile(authority.publicCopyPath());
        ASSERT_EQ(publicCopy, earlier) << "the copy devices are given";
        const std::string item = damage.store ? keyStoreFolder() : itemOf(damage.key);
        ASSERT_FALSE(item.empty());
        damage.apply(item);
        const std::string damagedBytes =
            damage.link || damage.pipe || damage.folder || damage.huge ? std::string() : test::readFile(item);
        const std::string keptAs = item + ".unreadable";
        std::optional<test::PipeWaitWatch> pipeWatch;
        if (damage.pipe) pipeWatch.emplace(std::vector<std::string>{item, keptAs});
        const std::string sentence =
            std::string("Zentrol couldn’t read its certificate and is tunnelling HTTPS untouched.") +
            (damage.huge ? " The file is too large to read (over 1 MB)." : "") + " It was kept as “" + keptAs + "”.";

        LaunchedInspector launched;
        ASSERT_TRUE(launched.inspector);
        // Said in the inspector, and in its Certificate tab under the readiness.
        EXPECT_TRUE(waitFor([&] { return launched.bannerText() == sentence; })) << launched.bannerText();
        launched.inspector->readinessButton()->click();
        InspectorToolsView* tools = launched.inspector->toolsSheet();
        ASSERT_TRUE(tools);
        auto* guide = qobject_cast<CertificateGuideView*>(tools->content());
        ASSERT_TRUE(guide);
        QCoreApplication::processEvents();
        EXPECT_EQ(guide->statusText()->text(), "No Zentrol certificate yet. HTTPS is tunnelled untouched.");
        EXPECT_TRUE(guide->damageText()->isVisibleTo(guide));
        EXPECT_EQ(guide->damageText()->text().toStdString(), sentence);
        if (damage.link) {
            std::error_code error;
            EXPECT_EQ(std::filesystem::read_symlink(keptAs, error), "/nowhere/zentrol-key");
        } else if (damage.pipe) {
            EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(keptAs)));
        } else if (damage.folder) {
            EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::symlink_status(keptAs)));
        } else if (damage.huge) {
            EXPECT_EQ(test::SparseFile::of(keptAs), huge);
        } else {
            EXPECT_EQ(test::readFile(keptAs), damagedBytes);
        }
        if (pipeWatch) {
            EXPECT_FALSE(pipeWatch->someoneWaited()) << "it waited on the pipe in the item's place";
        }
        if (std::string_view(damage.name) == "key, garbage") {
            const test::LookChecks inTheApp{.settleFirst = true, .inAppAppearance = true};
            test::renderLooks(launched.window, "inspector-certificate-damage", inTheApp);
            test::renderLooks(tools->window(), "certificate-guide-damage", inTheApp);
        }
        // Dismissed in the inspector, it stays in the Certificate tab.
        for (auto* button : launched.inspector->banner()->findChildren<SymbolButton*>())
            if (button->text() == "Dismiss") QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(launched.bannerText(), "");
        EXPECT_EQ(guide->damageText()->text().toStdString(), sentence);

        // Create Certificate asks first; cancelled, nothing is made.
        const auto answer = [&](bool create, QString* title, QString* text) {
            QTimer::singleShot(0, launched.window, [=] {
                auto* box = test::openAlert();
                if (!box) return;
                *title = box->title();
                *text = box->message();
                if (create && std::string_view(damage.name) == "key, garbage")
                    test::saveSnapshot(box->grab().toImage(), "certificate-replace-confirmation.png");
                if (!test::clickAlertButton(box, create ? QStringLiteral("Create Certificate") : QStringLiteral("Cancel")))
                    box->reject();
            });
        };
        QString title, text;
        answer(false, &title, &text);
        QTest::mouseClick(guide->createButton(), Qt::LeftButton);
        EXPECT_EQ(title, "Replace the certificate Zentrol couldn’t read?");
        EXPECT_EQ(text, "The new certificate replaces the one Zentrol couldn’t read. Apps and devices that trust that "
                        "one won’t trust the new one until you trust it on them again.");
        QTest::qWait(50);
        EXPECT_EQ(launched.app ? TrafficInspectorStore::shared().readiness() : DecryptionReadiness::ready,
                  DecryptionReadiness::noCertificate)
            << "cancelled: no new certificate";
        EXPECT_EQ(test::readFile(authority.publicCopyPath()), publicCopy) << "cancelled: nothing deleted";

        answer(true, &title, &text);
        QTest::mouseClick(guide->createButton(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return TrafficInspectorStore::shared().readiness() != DecryptionReadiness::noCertificate; }));
        EXPECT_NE(authority.installedCertificate(), earlier) << "a new certificate";
        EXPECT_EQ(test::readFile(authority.publicCopyPath()), authority.installedCertificate().value_or(""))
            << "its copy in the place of the one it replaced";
        EXPECT_FALSE(guide->damageText()->isVisibleTo(guide)) << "said until the new one is made";
        EXPECT_TRUE(std::filesystem::is_symlink(keptAs) || std::filesystem::exists(keptAs)) << "the damaged item stays";
        tools->close();
    }
}

// Folders the app hands to the file manager, kept instead of opened.
class OpenedFolders : public QObject {
    Q_OBJECT
public:
    explicit OpenedFolders(std::function<void()> onOpen) : onOpen_(std::move(onOpen))
    {
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
    }
    ~OpenedFolders() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url)
    {
        urls << url;
        if (onOpen_) onOpen_();
    }

private:
    std::function<void()> onOpen_;
};

// The certificate's public copy, damaged in each way, is checked when the
// Certificate tab shows the certificate and when the copy is handed out
// ("Show Public Certificate in File Manager"): what stood there is kept
// and said under the readiness, and the copy holds the certificate's own
// bytes again.
TEST_F(StoredInspectorDamage, APublicCopyThatIsNotTheCertificateIsWrittenAgainWhenShownOrHandedOut)
{
    struct CopyDamage {
        const char* name;
        std::function<void(const std::string& path)> apply;
    };
    const std::vector<CopyDamage> damages{
        {"a pipe", [](const std::string& p) {
             std::filesystem::remove(p);
             ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
         }},
        {"a link to nothing", [](const std::string& p) {
             std::filesystem::remove(p);
             std::filesystem::create_symlink("/nowhere/zentrol-ca.cer", p);
         }},
        {"a folder", [](const std::string& p) {
             std::filesystem::remove(p);
             std::filesystem::create_directory(p);
         }},
        {"mode 000", [](const std::string& p) { ASSERT_EQ(::chmod(p.c_str(), 0), 0); }},
        {"other bytes", [](const std::string& p) { test::writeFile(p, "-----BEGIN CERTIFICATE-----\nnot ours\n"); }},
    };
    std::filesystem::remove_all(keyStoreFolder());
    delete TrafficInspectorStore::sharedIfCreated();
    CertificateAuthority& authority = CertificateAuthority::shared();
    ASSERT_TRUE(authority.createAuthority("zentrol-test"));
    const std::string certificate = authority.installedCertificate().value_or("");
    ASSERT_FALSE(certificate.empty());
    const std::string copy = authority.publicCopyPath();
    const auto clearKept = [&] {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(authority.inspectorFolder()))
            if (entry.path().filename().string().starts_with(std::string(CertificateAuthority::publicCopyName) + "."))
                std::filesystem::remove_all(entry.path(), error);
    };
    const std::string sentence = "Zentrol couldn’t read its public copy of the certificate and is handing out a new "
                                 "one written from the certificate. It was kept as “" + copy + ".unreadable”.";
    for (const CopyDamage& damage : damages) {
        SCOPED_TRACE(damage.name);
        clearKept();
        (void)AtomicFile::write(copy, certificate, 0644);
        damage.apply(copy);
        std::optional<test::PipeWaitWatch> pipeWatch;
        if (std::string_view(damage.name) == "a pipe") pipeWatch.emplace(std::vector<std::string>{copy});

        LaunchedInspector launched;
        ASSERT_TRUE(launched.inspector) << "the Traffic Inspector tab";
        ASSERT_TRUE(launched.inspector->readinessButton());
        launched.inspector->readinessButton()->click();
        InspectorToolsView* tools = launched.inspector->toolsSheet();
        ASSERT_TRUE(tools) << "the tools sheet";
        auto* guide = qobject_cast<CertificateGuideView*>(tools->content());
        ASSERT_TRUE(guide) << "its Certificate tab";
        QCoreApplication::processEvents();
        // Shown: the copy is the certificate's again, and what stood there is said.
        EXPECT_EQ(guide->statusText()->text().toStdString(),
                  "Certificate created but not trusted yet. HTTPS is tunnelled untouched until you trust it.");
        EXPECT_EQ(AtomicFile::readStored(copy, 1u << 20).valueOr(FileContents{}).bytes, certificate);
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(copy + ".unreadable")));
        EXPECT_TRUE(guide->damageText()->isVisibleTo(guide));
        EXPECT_EQ(guide->damageText()->text().toStdString(), sentence);
        if (std::string_view(damage.name) == "other bytes")
            test::renderLooks(tools->window(), "certificate-guide-public-copy",
                              test::LookChecks{.settleFirst = true, .inAppAppearance = true});

        // Damaged again while the tab is open: handing it out writes it first.
        clearKept();
        damage.apply(copy);
        std::optional<std::string> handedOut;
        OpenedFolders opened([&] { handedOut = AtomicFile::readStored(copy, 1u << 20).valueOr(FileContents{}).bytes; });
        ASSERT_TRUE(guide->revealButton());
        QTest::mouseClick(guide->revealButton(), Qt::LeftButton);
        ASSERT_EQ(opened.urls.size(), 1) << "the folder goes to the file manager";
        EXPECT_EQ(opened.urls[0].toLocalFile().toStdString(), authority.inspectorFolder());
        EXPECT_EQ(handedOut, certificate) << "what the folder holds is the certificate's own copy";
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(copy + ".unreadable")));
        if (pipeWatch) {
            EXPECT_FALSE(pipeWatch->someoneWaited()) << "it waited on the pipe in the copy's place";
        }
        tools->close();
    }
    clearKept();
}

// The rules file as a link to nothing, a pipe, a folder or a huge sparse
// file: kept as it is, said in the inspector, and the default rules used;
// editing the rules writes a new file beside it. The huge file's case runs
// in a child held to a memory bound, where reading it whole fails the case.
TEST_F(StoredInspectorDamage, ARulesFileThatIsNoFileIsKeptAndSaid)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> apply;
        std::string operation, why;  // "Couldn’t OPERATION “…”: WHY."; none: `why` says it all
        std::function<bool(const std::string& kept)> keptAsItWas;
        bool huge = false;
    };
    static test::SparseFile huge;
    const std::vector<Case> cases{
        {"a link to nothing",
         [](const std::string& p) { std::filesystem::create_symlink("/nowhere/zentrol-rules.json", p); },
         "open", "it is a link to something that isn’t there",
         [](const std::string& kept) {
             std::error_code error;
             return std::filesystem::read_symlink(kept, error) == "/nowhere/zentrol-rules.json";
         }},
        {"a pipe in its place", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "read", "it isn’t a regular file",
         [](const std::string& kept) { return std::filesystem::is_fifo(std::filesystem::symlink_status(kept)); }},
        {"a folder in its place", [](const std::string& p) { std::filesystem::create_directory(p); }, "read",
         "Is a directory",
         [](const std::string& kept) { return std::filesystem::is_directory(std::filesystem::symlink_status(kept)); }},
        {"a huge sparse file",
         [](const std::string& p) {
             test::writeFile(p, "{}");
             test::extendSparsely(p);
             huge = test::SparseFile::of(p);
         },
         "", "The file is too large to read (over 16 MB)",
         [](const std::string& kept) { return test::SparseFile::of(kept) == huge; }, true},
    };
    constexpr const char* onlyCase = "ZENTROL_RULES_CASE";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (const char* only = std::getenv(onlyCase); only ? c.name != std::string_view(only) : c.huge) {
            if (!only) test::runThisTestAgainBounded({std::string(onlyCase) + "=" + c.name});
            continue;
        }
        delete TrafficInspectorStore::sharedIfCreated();
        const std::string folder = CertificateAuthority::shared().inspectorFolder();
        const std::string rules = folder + "/rules.json";
        ASSERT_TRUE(AtomicFile::createDirectories(folder, 0700));
        std::filesystem::remove_all(rules);
        std::filesystem::remove_all(rules + ".unreadable");
        c.apply(rules);
        const test::PipeWaitWatch pipeWatch({rules, rules + ".unreadable"});
        LaunchedInspector launched;
        ASSERT_TRUE(launched.inspector);
        const std::string why =
            c.operation.empty() ? c.why : "Couldn’t " + c.operation + " “" + rules + "”: " + c.why;
        const std::string sentence = "Zentrol couldn’t read its inspector rules and is using the default rules. " +
                                     why + ". It was kept as “rules.json.unreadable”.";
        EXPECT_TRUE(waitFor([&] { return launched.bannerText() == sentence; })) << launched.bannerText();
        EXPECT_TRUE(c.keptAsItWas(rules + ".unreadable"));
        EXPECT_EQ(TrafficInspectorStore::shared().rules(), ProxyRuleSet{});
        EXPECT_FALSE(pipeWatch.someoneWaited()) << "it waited on the pipe in the file's place";
    }
}

}  // namespace
}  // namespace zentrol

#include "StoredInspectorDamageTests.moc"
