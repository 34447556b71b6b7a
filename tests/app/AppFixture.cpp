/*
 * Test support for the main window tests: helpers that write and read movement tables and text
 * files, and a fixture that lays out a private application folder and drives the window by object
 * names. SetUp prepares the folder, the configuration, fixed system formats and the fake services;
 * createWindow builds the TDC, the main window and its category dialog. TearDown destroys the
 * window objects before the fakes and undoes the global overrides. A missing widget, category or
 * monitor is reported as a test failure with its name.
 */
#include "AppFixture.h"

#include "app/CategoryListView.h"
#include "app/FolderMonitor.h"
#include "base/AtomicFile.h"

#include <QAbstractButton>
#include <QAction>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

namespace contivo::testing {

namespace {

// Writes the rows into a table of the given field set: the six movement fields, or the four of
// older side files (no Mese, no Saldo).
void writeRows(const QString& path, const std::vector<Row>& rows, bool withMonth)
{
    RecordTable table(QStringLiteral("Movimenti"));
    // With the month the field set comes from TDC::DeclareMovementFields, so these files follow
    // the current movement layout; Mese is set only then.
    if (withMonth) {
        TDC::DeclareMovementFields(table);
    } else {
        table.AddField(QStringLiteral("Data"), FieldType::Date);
        table.AddField(QStringLiteral("Tipologia"), FieldType::String, 16);
        table.AddField(QStringLiteral("Commento"), FieldType::String, 128);
        table.AddField(QStringLiteral("Movimento"), FieldType::Float);
    }
    for (const Row& r : rows) {
        // Each row is Append, field values, then Post.
        table.Append();
        table.FieldByName(QStringLiteral("Data")).SetAsDateTime(dt::fromDate(r.date));
        table.FieldByName(QStringLiteral("Tipologia")).SetAsString(r.tipologia);
        table.FieldByName(QStringLiteral("Commento")).SetAsString(r.commento);
        table.FieldByName(QStringLiteral("Movimento")).SetAsFloat(r.movimento);
        if (withMonth)
            table.FieldByName(QStringLiteral("Mese")).SetAsInteger(r.mese);
        table.Post();
    }
    // The folder is created first so a path in a subfolder not yet present can be written.
    QDir().mkpath(QFileInfo(path).path());
    TableFileFormat().Save(table, path);
}

}

void writeMovements(const QString& path, const std::vector<Row>& rows)
{
    writeRows(path, rows, true);
}

void writeOlderMovements(const QString& path, const std::vector<Row>& rows)
{
    writeRows(path, rows, false);
}

void writeText(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    writeFileAtomically(path, bytes);
}

std::vector<Row> readMovements(const QString& path, QStringList* fieldNames)
{
    RecordTable table(QStringLiteral("Movimenti"));
    TableFileFormat().Load(table, path);
    // The names come in the table's field order, so a test can check which layout, six fields or
    // four, a file was saved with.
    if (fieldNames) {
        fieldNames->clear();
        for (int i = 0; i < table.FieldCount(); ++i)
            fieldNames->append(table.Fields(i).FieldName());
    }
    std::vector<Row> rows;
    // A field missing from the file reads as empty text, so an older file's Mese becomes 0 through
    // toInt.
    const auto text = [&table](const char* name) {
        const Field* f = table.FindField(QLatin1String(name));
        return f ? f->AsString() : QString();
    };
    for (table.First(); !table.Eof(); table.Next()) {
        Row r;
        const Field* data = table.FindField(QStringLiteral("Data"));
        // A null or absent date gives an invalid QDate; an absent Movimento gives 0.
        r.date = data && !data->IsNull() ? dt::toDate(data->AsDateTime()) : QDate();
        r.tipologia = text("Tipologia");
        r.commento = text("Commento");
        const Field* mov = table.FindField(QStringLiteral("Movimento"));
        r.movimento = mov ? mov->AsFloat() : 0;
        r.mese = text("Mese").toInt();
        rows.push_back(r);
    }
    return rows;
}

void AppFixture::SetUp()
{
    ASSERT_TRUE(m_tmp.isValid());
    QDir().mkpath(appFolder());
    // Copied from the built application folder; copyTree keeps files already there.
    for (const char* sub : { "Langs", "pics", "Config" })
        copyTree(QStringLiteral(CONTIVO_APPDIR "/") + QLatin1String(sub), appFolder() + QLatin1String(sub));
    QDir().mkpath(appFolder() + QStringLiteral("Config/Stellaro"));
    // Points UserDir at the fixture's own user folder.
    writeFileAtomically(appFolder() + QStringLiteral("Config/Stellaro/Contivo.ini"),
        QStringLiteral("[Avvio]\r\nUserDir=%1\r\n").arg(userFolder()).toLocal8Bit());
    // The movement interface of the watched-folder import: heading line, ';', Italian dates.
    QDir().mkpath(appFolder() + QStringLiteral("Interfacce"));
    writeFileAtomically(appFolder() + QStringLiteral("Interfacce/Movimenti.hdr"),
        "HeaderRows=1\r\nSeparator=;\r\nFieldMapping=Data;Tipologia;Commento;Movimento\r\nDateFormat=dd/MM/"
        "yyyy\r\n");
    setApplicationFolderForTests(appFolder());
    // Fixed separators and date and time formats make parsing and display independent of the
    // machine's locale; TearDown resets them.
    SystemFormats::override(
        { QLatin1Char(','), QLatin1Char('.'), QStringLiteral("dd/MM/yyyy"), QStringLiteral("HH:mm:ss") });

    // The fakes exist from SetUp on, before any window is built.
    m_clock = std::make_unique<FixedClock>(m_start);
    m_dialogs = std::make_unique<ScriptedDialogProvider>();
    m_modal = std::make_unique<ScriptedModalRunner>();
    m_balloons = std::make_unique<RecordingNotifier>();
}

void AppFixture::createWindow()
{
    // DCCreate runs before the main window is constructed over the TDC.
    m_dc = std::make_unique<TDC>();
    m_dc->DCCreate();
    m_main = std::make_unique<TFormContivoMain>(*m_dc);
    m_dialog = std::make_unique<TFormNuovaCategoria>();
    m_main->setCategoryDialog(m_dialog.get());
}

void AppFixture::TearDown()
{
    // Destroyed in reverse order of creation: the dialog and window before the TDC they were
    // given, the fakes after them, and then the global overrides so the next test starts without
    // them.
    m_dialog.reset();
    m_main.reset();
    m_dc.reset();
    m_balloons.reset();
    m_modal.reset();
    m_dialogs.reset();
    m_clock.reset();
    SystemFormats::reset();
    setApplicationFolderForTests({});
}

void AppFixture::select(const QString& caption)
{
    CategoryListView* list = m_main->ListaCategorie();
    // Selects the first row whose caption matches exactly; no match is a non-fatal failure, so the
    // test goes on.
    for (int row = 0; row < list->count(); ++row) {
        if (list->caption(row) == caption) {
            list->selectRow(row);
            return;
        }
    }
    ADD_FAILURE() << "no category " << caption.toStdString() << " in the list";
}

void AppFixture::click(const QString& name)
{
    // Buttons are searched before actions, by object name anywhere below the main window.
    if (auto* button = m_main->findChild<QAbstractButton*>(name)) {
        button->click();
        return;
    }
    if (auto* item = m_main->findChild<QAction*>(name)) {
        item->trigger();
        return;
    }
    ADD_FAILURE() << "no button or menu item " << name.toStdString() << " in the main window";
}

void AppFixture::runWatchedRound()
{
    auto* monitor = m_main->findChild<FolderMonitor*>(QStringLiteral("FolderMonitor"));
    ASSERT_NE(monitor, nullptr);
    // Emitting changed runs one import round at once, without a real file system notification;
    // ASSERT_NE returns only from this function when the monitor is missing.
    Q_EMIT monitor->changed();
}

QStringList AppFixture::listed() const
{
    QStringList result;
    CategoryListView* list = m_main->ListaCategorie();
    for (int row = 0; row < list->count(); ++row)
        result.append(list->caption(row));
    // Sorted, so tests compare against a fixed list whatever order the view shows.
    result.sort();
    return result;
}

void AppFixture::expectName(const QString& name, bool confirm)
{
    // The handler is queued with the modal runner and checks the dialog it receives; an ASSERT
    // inside ends only the handler, and the last step clicks BtnConferma or BtnAnnulla as confirm
    // asks.
    m_modal->expect([name, confirm](QDialog& dialog) {
        ASSERT_EQ(dialog.objectName(), QStringLiteral("FormNuovaCategoria"));
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("NomeCategoria"));
        ASSERT_NE(edit, nullptr);
        EXPECT_TRUE(edit->text().isEmpty()) << "the dialog opens with an empty name";
        edit->setText(name);
        dialog
            .findChild<QPushButton*>(confirm ? QStringLiteral("BtnConferma") : QStringLiteral("BtnAnnulla"))
            ->click();
    });
}

}
