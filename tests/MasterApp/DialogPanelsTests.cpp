// The application's file panels as the user meets them: Qt's own dialog in German, file types
// under a readable name, the music or home folder to start in, the kind's extension on a
// saved name that lacks it, and a project package as one item, as a file is.
#include "DialogFilePanels.h"
#include "ViewTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

using kovix::view::DialogFilePanels;
using kovix::workflow::PanelKind;
using kovix::workflow::PanelRequest;

namespace {

// What the shown dialog offered, and the answer the test typed.
struct Seen {
    QStringList buttons;
    QString filter;
    QString folder;
};

// Types `name` into the dialog once it shows and accepts it; records what it showed.
void answerWith(DialogFilePanels& panels, const QString& name, Seen& seen, const QString& shot) {
    panels.setDialogHook([&seen, name, shot](QFileDialog& dialog) {
        auto* poll = new QTimer(&dialog);
        QObject::connect(poll, &QTimer::timeout, &dialog, [&dialog, &seen, name, shot, poll] {
            if (!dialog.isVisible()) return; // exec() has not shown it yet
            poll->stop();
            for (const QPushButton* button : dialog.findChildren<QPushButton*>())
                if (button->isVisible()) seen.buttons << button->text().remove(QLatin1Char('&'));
            if (const auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
                seen.filter = types->currentText();
            seen.folder = dialog.directory().absolutePath();
            kovix::view::test::screenshot(dialog, shot);
            dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
            QMetaObject::invokeMethod(&dialog, "accept");
        });
        poll->start(10);
    });
}

// Closes every dialog still open, so a panel the steps left open (a failed check, a panel
// that did not accept) still ends.
void closeDialogsAfterAWhile(QObject& owner) {
    QTimer::singleShot(8000, &owner, [] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible())
                dialog->reject();
    });
}

// Runs `steps` on the dialog once it shows.
void driveWhenShown(DialogFilePanels& panels, std::function<void(QFileDialog&)> steps) {
    panels.setDialogHook([steps = std::move(steps)](QFileDialog& dialog) {
        closeDialogsAfterAWhile(dialog);
        auto* poll = new QTimer(&dialog);
        QObject::connect(poll, &QTimer::timeout, &dialog, [&dialog, steps, poll] {
            if (!dialog.isVisible()) return;
            poll->stop();
            steps(dialog);
        });
        poll->start(10);
    });
}

// Answers the next question box with `answer` once it shows, keeping its text.
void answerQuestion(QMessageBox::StandardButton answer, QString& asked) {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [answer, &asked, poll] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(window);
            if (!box || !box->isVisible()) continue;
            asked = box->text();
            kovix::view::test::screenshot(*box, QStringLiteral("file-panel-replace-question"));
            poll->deleteLater();
            box->button(answer)->click();
            return;
        }
    });
    poll->start(10);
}

// The dialog's view that shows the folder (Qt's details or list view), once `path` is listed.
QAbstractItemView* viewListing(QFileDialog& dialog, const QString& path, QModelIndex& item) {
    QAbstractItemView* shown = nullptr;
    for (auto* view : dialog.findChildren<QAbstractItemView*>())
        if (view->isVisible() && qobject_cast<QFileSystemModel*>(view->model()) &&
            (view->objectName() == QLatin1String("listView") ||
             view->objectName() == QLatin1String("treeView")))
            shown = view;
    if (!shown) return nullptr;
    const auto* model = static_cast<QFileSystemModel*>(shown->model());
    if (!QTest::qWaitFor([&] { return model->index(path).isValid(); }, 5000)) return nullptr;
    item = model->index(path);
    return shown;
}

// A user types into the panel in front, into the field that has the focus; Qt's dialog reads
// what is typed differently while the field lacks it, which a loaded machine shows.
bool focusName(QFileDialog& dialog, QLineEdit& name) {
    dialog.activateWindow();
    if (!QTest::qWaitForWindowActive(&dialog)) return false;
    name.setFocus();
    return QTest::qWaitFor([&] { return name.hasFocus(); }, 5000);
}

void doubleClick(QAbstractItemView& view, const QModelIndex& item) {
    const QPoint centre = view.visualRect(item).center();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, centre);
}

// How the user chooses the package in a panel.
enum class Choice { typedName, typedWithExtension, doubleClick, enterInTheList };

} // namespace

Q_DECLARE_METATYPE(Choice)

class DialogPanelsTests final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // A home with a music folder, so the start folder is the user's, not the working one.
        QVERIFY(home_.isValid());
        qputenv("HOME", home_.path().toUtf8());
        // Without a user-dirs.dirs, the music folder is ~/Music.
        qputenv("XDG_CONFIG_HOME", home_.filePath(QStringLiteral(".config")).toUtf8());
        QVERIFY(QDir(home_.path()).mkpath(QStringLiteral("Music")));
    }

    // "Album" is saved as "Album.koviproject", "Album.2024" too gets the extension; the panel
    // speaks German and names its file type.
    void saveAppendsTheExtension_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::newRow("no extension") << "Album"
                                      << "Album.koviproject";
        QTest::newRow("a dot of its own") << "Album.2024"
                                          << "Album.2024.koviproject";
        QTest::newRow("extension in capitals") << "Album.KOVIPROJECT"
                                               << "Album.KOVIPROJECT";
    }
    void saveAppendsTheExtension() {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        DialogFilePanels panels;
        Seen seen;
        answerWith(panels, typed, seen, QStringLiteral("file-panel-save"));
        const auto chosen =
            panels.save({.kind = PanelKind::projectSave,
                         .filters = {QStringLiteral("*.[Kk][Oo][Vv][Ii][Pp][Rr]"
                                                    "[Oo][Jj][Ee][Cc][Tt]")},
                         .proposedName = QStringLiteral("Mein Master.koviproject")});
        QVERIFY(chosen.has_value());
        QCOMPARE(QString::fromStdString(chosen->filename().string()), saved);
        QVERIFY(seen.buttons.contains(QStringLiteral("Abbrechen")));
        QVERIFY(seen.buttons.contains(QStringLiteral("Speichern")));
        QCOMPARE(seen.filter, QStringLiteral("KOVIXMaster-Projekte"));
    }

    // An audio panel starts in the music folder, under "Audiodateien", in German.
    void openSpeaksGerman() {
        DialogFilePanels panels;
        Seen seen;
        const QString song = home_.filePath(QStringLiteral("Music/Song.WAV"));
        QFile file(song);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        answerWith(panels, QStringLiteral("Song.WAV"), seen, QStringLiteral("file-panel-open"));
        const auto chosen = panels.open(
            {.kind = PanelKind::audio,
             .filters = {QStringLiteral("*.[Ww][Aa][Vv]"), QStringLiteral("*.[Mm][Pp]3")}});
        QCOMPARE(chosen.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(chosen.front().string()), song);
        QCOMPARE(seen.folder, home_.filePath(QStringLiteral("Music")));
        QCOMPARE(seen.filter, QStringLiteral("Audiodateien"));
        QVERIFY(seen.buttons.contains(QStringLiteral("Abbrechen")));
        QVERIFY(seen.buttons.contains(QStringLiteral("Öffnen")));
    }

    // A project saved again under its own name: the package is chosen as a file is, and after
    // Qt's own question to replace a file it is the panel's answer; "Nein" keeps the panel open
    // in the package's folder, never inside the package.
    void savingOverAPackageAsks_data() {
        QTest::addColumn<Choice>("choice");
        QTest::addColumn<bool>("replace");
        QTest::newRow("typed without extension") << Choice::typedName << true;
        QTest::newRow("typed with extension") << Choice::typedWithExtension << true;
        QTest::newRow("double click") << Choice::doubleClick << true;
        QTest::newRow("typed, not replaced") << Choice::typedName << false;
    }
    void savingOverAPackageAsks() {
        QFETCH(Choice, choice);
        QFETCH(bool, replace);
        const QString package = makePackage(QStringLiteral("Album.koviproject"));
        DialogFilePanels panels;
        QString asked;
        QString folderAfterNo;
        driveWhenShown(panels, [&](QFileDialog& dialog) {
            answerQuestion(replace ? QMessageBox::Yes : QMessageBox::No, asked);
            auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // The user sees the folder's listing before choosing from it.
            QModelIndex item;
            QAbstractItemView* view = viewListing(dialog, package, item);
            QVERIFY(view);
            if (choice == Choice::doubleClick) {
                doubleClick(*view, item);
            } else {
                QVERIFY2(focusName(dialog, *name), "the panel never became active");
                name->clear();
                QTest::keyClicks(name, choice == Choice::typedName
                                           ? QStringLiteral("Album")
                                           : QStringLiteral("Album.koviproject"));
                const auto* save = dialog.findChild<QDialogButtonBox*>()->button(
                    QDialogButtonBox::Save);
                QTRY_VERIFY(save->isEnabled());
                QTRY_COMPARE(save->text().remove(QLatin1Char('&')), QStringLiteral("Speichern"));
                QTest::keyClick(name, Qt::Key_Return);
            }
            if (!replace) {
                folderAfterNo = dialog.directory().absolutePath();
                dialog.reject();
            }
        });
        const auto chosen = panels.save({.kind = PanelKind::projectSave,
                                         .filters = {QStringLiteral("*.[Kk][Oo][Vv][Ii][Pp][Rr]"
                                                                    "[Oo][Jj][Ee][Cc][Tt]")},
                                         .proposedName = QStringLiteral("Mein Master.koviproject")});
        QCOMPARE(asked, QStringLiteral("Die Datei Album.koviproject existiert bereits.\n"
                                       "Soll sie überschrieben werden?"));
        if (replace) {
            QVERIFY(chosen.has_value());
            QCOMPARE(QString::fromStdString(chosen->string()), package);
        } else {
            QVERIFY(!chosen.has_value());
            QCOMPARE(folderAfterNo, home_.filePath(QStringLiteral("Music")));
        }
    }

    // The open panel opens a package on a double click, on Enter in the list and by its typed
    // name, where Qt's dialog would go into the folder.
    void openingAPackageOpensIt_data() {
        QTest::addColumn<Choice>("choice");
        QTest::newRow("double click") << Choice::doubleClick;
        QTest::newRow("Enter in the list") << Choice::enterInTheList;
        QTest::newRow("typed with extension") << Choice::typedWithExtension;
    }
    void openingAPackageOpensIt() {
        QFETCH(Choice, choice);
        const QString package = makePackage(QStringLiteral("Album.koviproject"));
        DialogFilePanels panels;
        driveWhenShown(panels, [&](QFileDialog& dialog) {
            QModelIndex item;
            QAbstractItemView* view = viewListing(dialog, package, item);
            QVERIFY(view);
            if (choice == Choice::typedWithExtension) {
                auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                QVERIFY2(focusName(dialog, *name), "the panel never became active");
                QTest::keyClicks(name, QStringLiteral("Album.koviproject"));
                QTest::keyClick(name, Qt::Key_Return);
            } else if (choice == Choice::doubleClick) {
                doubleClick(*view, item);
            } else {
                view->setFocus();
                view->setCurrentIndex(item);
                QTest::keyClick(view, Qt::Key_Return);
            }
        });
        const auto chosen = panels.open(
            {.kind = PanelKind::project,
             .filters = {QStringLiteral("*.[Kk][Oo][Vv][Ii][Pp][Rr][Oo][Jj][Ee][Cc][Tt]")}});
        QCOMPARE(chosen.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(chosen.front().string()), package);
    }

private:
    // A project package in the music folder, as a save makes it.
    QString makePackage(const QString& name) {
        const QString package = home_.filePath(QStringLiteral("Music/") + name);
        if (!QDir(package).exists()) {
            QDir().mkpath(package + QStringLiteral("/Audio"));
            QFile manifest(package + QStringLiteral("/Project.json"));
            manifest.open(QIODevice::WriteOnly);
            manifest.write("{\"format\": 1, \"session\": {}}");
        }
        return package;
    }

    QTemporaryDir home_;
};

KM_REGISTER_VIEW_TEST(DialogPanelsTests)
#include "DialogPanelsTests.moc"
