// The date dialog: its range, arrows and limits, the field and calendar in step, confirmation by
// button or double click, cancel, F1 and a failing creation.

#include "ledger/TFormSelezioneData.h"
#include "base/DateTime.h"
#include "base/SystemFormats.h"
#include "platform/Folders.h"
#include "support/Guard.h"
#include "support/Help.h"
#include "support/TestSeams.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace contivo;
using namespace contivo::ledger;
using contivo::testing::ScriptedModalRunner;

namespace {

// Each test gets a fresh temporary application folder and fixed system formats (comma decimal
// separator, dd/MM/yyyy dates), so label texts such as "15/05/2024" don't depend on the machine
// running them.
class DateDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If the temporary folder could not be created, this assertion ends the test before any
        // global state is changed, so TearDown has nothing to undo.
        ASSERT_TRUE(m_app.isValid());
        setApplicationFolderForTests(m_app.path());
        SystemFormats::override(
            { QLatin1Char(','), QLatin1Char('.'), QStringLiteral("dd/MM/yyyy"), QStringLiteral("HH:mm:ss") });
    }
    void TearDown() override
    {
        // Both globals set in SetUp are put back, so later tests in the same process see the
        // default formats and no application folder.
        SystemFormats::reset();
        setApplicationFolderForTests(QString());
    }

    static QCalendarWidget* calendar(QDialog& d) { return d.findChild<QCalendarWidget*>(); }
    static QDateEdit* field(QDialog& d) { return d.findChild<QDateEdit*>(QStringLiteral("EditData")); }
    // The label text is compared with the day written in the dd/MM/yyyy pattern installed by
    // SetUp.
    static QString label(QDialog& d) { return d.findChild<QLabel*>(QStringLiteral("LabelMeseAnno"))->text(); }
    // ASSERT_NE inside a void helper only returns from the helper; the streamed name shows which
    // button was missing.
    static void click(QDialog& d, const QString& name)
    {
        auto* b = d.findChild<QAbstractButton*>(name);
        ASSERT_NE(b, nullptr) << name.toStdString();
        b->click();
    }

    QTemporaryDir m_app;
};

TEST_F(DateDialog, OpensOnTheInitialDateWithinTheRangeAndReturnsTheConfirmedDay)
{
    // The callback given to expect runs on the dialog while ScegliData holds it open, and its last
    // click decides what ScegliData returns.
    ScriptedModalRunner modal;
    modal.expect([](QDialog& d) {
        EXPECT_EQ(d.objectName(), QStringLiteral("FormSelezioneData"));
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Seleziona data"));
        EXPECT_EQ(d.size(), QSize(207, 268));
        EXPECT_EQ(field(d)->minimumDate(), QDate(2024, 1, 1));
        EXPECT_EQ(field(d)->maximumDate(), QDate(2024, 12, 31));
        EXPECT_EQ(calendar(d)->selectedDate(), QDate(2024, 5, 15));
        EXPECT_EQ(field(d)->date(), QDate(2024, 5, 15));
        EXPECT_EQ(label(d), QStringLiteral("15/05/2024"));
        EXPECT_EQ(d.findChild<QWidget*>(QStringLiteral("PnlTitolo"))->property("text").toString(),
            QStringLiteral("Calendario"));
        EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("LblData"))->text(), QStringLiteral("Data:"));
        EXPECT_TRUE(d.findChild<QPushButton*>(QStringLiteral("BtnConferma"))->isDefault());
        // A date typed in the field moves the calendar; a calendar click moves the field.
        field(d)->setDate(QDate(2024, 7, 2));
        EXPECT_EQ(calendar(d)->selectedDate(), QDate(2024, 7, 2));
        EXPECT_EQ(label(d), QStringLiteral("02/07/2024"));
        calendar(d)->setSelectedDate(QDate(2024, 7, 9));
        EXPECT_EQ(field(d)->date(), QDate(2024, 7, 9));
        EXPECT_EQ(label(d), QStringLiteral("09/07/2024"));
        click(d, QStringLiteral("BtnConferma"));
    });
    // The initial value carries 18:45. The result is compared with fromDate of the confirmed day,
    // so the time of day is not carried into the returned value.
    const double initial = dt::fromDateTime(QDateTime(QDate(2024, 5, 15), QTime(18, 45)));
    // Range arguments 1, 2024, 12, 2024 give the field limits 1 Jan and 31 Dec 2024 checked above.
    EXPECT_EQ(ScegliData(QStringLiteral("Seleziona data"), 1, 2024, 12, 2024, initial),
        dt::fromDate(QDate(2024, 7, 9)));
}

TEST_F(DateDialog, ArrowsStepByMonthOrYearOnlyWithinTheRange)
{
    struct Case {
        int m1, y1, m2, y2; ///< the range ScegliData is given (0 months: 2000 to 2999)
        QDate start;
        const char* button;
        QDate expected;
    };
    // Worked cases: 31 Mar plus a month gives 30 Apr. With range 1/2024 to 12/2024, stepping past
    // 15 Dec or 10 Jan leaves the date unchanged. With range 3/2023 to 2/2024, 10 Jun 2023 plus a
    // year gives 29 Feb 2024, the range's last day. 31 Jan 2024 minus a year gives 1 Mar 2023, its
    // first day.
    const Case cases[] = {
        { 1, 2024, 12, 2024, { 2024, 5, 15 }, "BtnAvantiMese", { 2024, 6, 15 } },
        { 1, 2024, 12, 2024, { 2024, 12, 15 }, "BtnAvantiMese", { 2024, 12, 15 } },
        { 1, 2024, 12, 2024, { 2024, 2, 10 }, "BtnIndietroMese", { 2024, 1, 10 } },
        { 1, 2024, 12, 2024, { 2024, 1, 10 }, "BtnIndietroMese", { 2024, 1, 10 } },
        { 1, 2024, 12, 2024, { 2024, 5, 15 }, "BtnAvantiAnno", { 2024, 5, 15 } },
        { 1, 2024, 12, 2024, { 2024, 5, 15 }, "BtnIndietroAnno", { 2024, 5, 15 } },
        { 1, 2024, 12, 2024, { 2024, 3, 31 }, "BtnAvantiMese", { 2024, 4, 30 } },
        // Over several years a month step crosses the turn of the year, a year step stops at
        // the range's ends.
        { 0, 0, 0, 0, { 2024, 12, 15 }, "BtnAvantiMese", { 2025, 1, 15 } },
        { 0, 0, 0, 0, { 2025, 1, 15 }, "BtnIndietroMese", { 2024, 12, 15 } },
        { 0, 0, 0, 0, { 2024, 12, 15 }, "BtnAvantiAnno", { 2025, 12, 15 } },
        { 0, 0, 0, 0, { 2000, 5, 1 }, "BtnIndietroAnno", { 2000, 5, 1 } },
        { 0, 0, 0, 0, { 2999, 12, 1 }, "BtnAvantiMese", { 2999, 12, 1 } },
        { 3, 2023, 2, 2024, { 2023, 6, 10 }, "BtnAvantiAnno", { 2024, 2, 29 } },
        { 3, 2023, 2, 2024, { 2024, 1, 31 }, "BtnIndietroAnno", { 2023, 3, 1 } },
    };
    // Each case has its own runner, so each ScegliData call takes exactly one scripted callback.
    for (const Case& k : cases) {
        ScriptedModalRunner modal;
        modal.expect([&](QDialog& d) {
            click(d, QLatin1String(k.button));
            // The button name and start date streamed here identify which case failed.
            EXPECT_EQ(field(d)->date(), k.expected) << k.button << ' ' << k.start.toString().toStdString();
            EXPECT_EQ(label(d), k.expected.toString(QStringLiteral("dd/MM/yyyy")));
            click(d, QStringLiteral("BtnConferma"));
        });
        EXPECT_EQ(ScegliData(QStringLiteral("x"), k.m1, k.y1, k.m2, k.y2, dt::fromDate(k.start)),
            dt::fromDate(k.expected))
            << k.button << ' ' << k.start.toString().toStdString();
    }
}

TEST_F(DateDialog, CancelAndClosingGiveZeroADoubleClickConfirms)
{
    const double initial = dt::fromDate(QDate(2024, 3, 3));
    {
        ScriptedModalRunner modal;
        modal.expect([](QDialog& d) { click(d, QStringLiteral("BtnAnnulla")); });
        // Cancel and closing the window both give 0 rather than a date.
        EXPECT_EQ(ScegliData(QStringLiteral("x"), 1, 2024, 12, 2024, initial), 0);
    }
    {
        ScriptedModalRunner modal;
        modal.expect([](QDialog& d) { d.close(); });
        EXPECT_EQ(ScegliData(QStringLiteral("x"), 1, 2024, 12, 2024, initial), 0);
    }
    {
        // An initial date outside the range opens on the range's nearest day.
        ScriptedModalRunner modal;
        modal.expect([](QDialog& d) {
            // The initial 1 Jun 2023 lies before the range's first day, so the calendar opens on 1
            // Jan 2024.
            EXPECT_EQ(calendar(d)->selectedDate(), QDate(2024, 1, 1));
            // The calendar's day grid is a QTableView child. Double-clicking the centre of its
            // current cell confirms and hides the dialog without BtnConferma being pressed.
            auto* view = calendar(d)->findChild<QTableView*>();
            ASSERT_NE(view, nullptr);
            const QModelIndex cell = view->currentIndex();
            ASSERT_TRUE(cell.isValid());
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
            EXPECT_FALSE(d.isVisible());
        });
        EXPECT_EQ(ScegliData(QStringLiteral("x"), 1, 2024, 12, 2024, dt::fromDate(QDate(2023, 6, 1))),
            dt::fromDate(QDate(2024, 1, 1)));
    }
}

TEST_F(DateDialog, F1WritesTheHelpPlaceholderOfTheDialog)
{
    // The dialog is built directly instead of through ScegliData. It must be shown so the F1 key
    // press reaches it.
    TFormSelezioneData d;
    d.prepare(QStringLiteral("Seleziona data"), 1, 2024, 12, 2024, QDate(2024, 1, 1));
    d.show();
    QTest::keyClick(&d, Qt::Key_F1);
    // HelpPagePath resolves under the application folder set in SetUp. The file must exist after
    // F1, and its name must end in FormSelezioneData.htm.
    EXPECT_TRUE(QFileInfo::exists(HelpPagePath(&d))) << HelpPagePath(&d).toStdString();
    EXPECT_TRUE(HelpPagePath(&d).endsWith(QStringLiteral("FormSelezioneData.htm")));
}

TEST_F(DateDialog, AFailingCreationIsReportedAtItsSiteAndGivesZero)
{
    // The reporter records each report's site and message, so the test can check both after
    // ScegliData returns.
    std::vector<CatchSite> sites;
    QString error;
    setCaughtReporter([&](const std::exception& e, const CatchSite& site) {
        sites.push_back(site);
        error = QString::fromUtf8(e.what());
    });
    // A factory that throws stands for a window that cannot be created. ScegliData must catch the
    // exception, report it and return 0.
    setDateDialogFactory(
        [](QWidget*) -> std::unique_ptr<TFormSelezioneData> { throw std::runtime_error("no window"); });
    const double result = ScegliData(QStringLiteral("x"), 1, 2024, 12, 2024, dt::fromDate(QDate(2024, 2, 2)));
    // Both hooks are removed before the assertions, because the ASSERT_EQ below returns early on
    // failure and would otherwise leave the throwing factory installed for later tests.
    setDateDialogFactory(nullptr);
    setCaughtReporter(nullptr);
    EXPECT_EQ(result, 0);
    // Exactly one report is expected for a single failed creation.
    ASSERT_EQ(sites.size(), 1u);
    EXPECT_EQ(sites[0].userText, QStringLiteral("Errore nella inizializzazione della applicazione."));
    // The unit, routine and line number are the fixed values ScegliData passes with its report,
    // and the message is the exception's own text.
    EXPECT_STREQ(sites[0].unit, "FormComuni\\SelezioneData");
    EXPECT_STREQ(sites[0].routine, "WinMain");
    EXPECT_EQ(sites[0].line, 39);
    EXPECT_EQ(error, QStringLiteral("no window"));
}

}
