// The one guard of the windows' event handlers: what a command raises becomes the standard error
// box and goes no further; a command that completes shows nothing.
#include "support/Guard.h"
#include "support/MessageBoxes.h"
#include "support/TestSeams.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace contivo;
using contivo::testing::DialogKind;
using contivo::testing::ScriptedDialogProvider;

namespace {

// Member functions for guardedSlot: one counts and then throws, the other only counts, so calls
// shows how many times a handler ran.
struct Handlers {
    int calls = 0;
    void fails()
    {
        ++calls;
        throw std::runtime_error("Impossibile scrivere il file: è in uso");
    }
    void works() { ++calls; }
};

}

// guarded runs the callable, turns any exception into one error box carrying what(), returns false
// and lets nothing escape.
TEST(GuardTest, ARaisedErrorBecomesTheStandardErrorBoxAndGoesNoFurther)
{
    ScriptedDialogProvider dialogs;
    // The scripted provider needs one queued answer for each box it is expected to show.
    dialogs.answerMessage(IDOK);
    bool after = false;
    bool result = true;
    EXPECT_NO_THROW(result = guarded([&] {
        throw std::runtime_error("Impossibile scrivere il file: è in uso");
        // Never reached: after staying false shows that the throw ended the callable.
        after = true;
    }));
    EXPECT_FALSE(result);
    EXPECT_FALSE(after);
    ASSERT_EQ(dialogs.calls().size(), 1);
    const auto& box = dialogs.calls().first();
    EXPECT_EQ(box.kind, DialogKind::Message);
    EXPECT_EQ(box.title, QStringLiteral("Contivo"));
    EXPECT_EQ(box.text, QStringLiteral("Impossibile scrivere il file: è in uso"));
    EXPECT_EQ(box.flags, unsigned(MB_OK | MB_ICONERROR));
}

TEST(GuardTest, ACompletedCommandShowsNothingAndSlotsRunTheirHandlerOnce)
{
    ScriptedDialogProvider dialogs;
    Handlers handlers;
    EXPECT_TRUE(guarded([&] { handlers.works(); }));
    // guardedSlot returns a callable bound to the object and member; the count of 2 is one run
    // from guarded plus one from the slot.
    guardedSlot(&handlers, &Handlers::works)();
    EXPECT_EQ(handlers.calls, 2);
    EXPECT_TRUE(dialogs.calls().isEmpty());

    dialogs.answerMessage(IDOK);
    EXPECT_NO_THROW(guardedSlot(&handlers, &Handlers::fails)());
    EXPECT_EQ(handlers.calls, 3);
    ASSERT_EQ(dialogs.calls().size(), 1);
    EXPECT_EQ(dialogs.calls().first().text, QStringLiteral("Impossibile scrivere il file: è in uso"));
}

TEST(GuardTest, AStepCaughtAtASiteShowsTheUsersTextOrGoesToTheInstalledReporter)
{
    ScriptedDialogProvider dialogs;
    dialogs.answerMessage(IDOK);
    // The site holds the text shown to the user, the unit and function names and a line number,
    // which reach the reporter unchanged.
    const CatchSite site { QStringLiteral("Errore nella creazione della finestra."), "AboutBox", "Create",
        57 };
    EXPECT_FALSE(guardedAt(site, [] { throw std::runtime_error("niente memoria"); }));
    ASSERT_EQ(dialogs.calls().size(), 1);
    EXPECT_EQ(dialogs.calls().first().text, QStringLiteral("Errore nella creazione della finestra."));
    EXPECT_EQ(dialogs.calls().first().flags, unsigned(MB_OK | MB_ICONERROR));

    QString seenUnit;
    int seenLine = 0;
    setCaughtReporter([&](const std::exception& error, const CatchSite& at) {
        seenUnit = QString::fromLatin1(at.unit);
        seenLine = at.line;
        EXPECT_STREQ(error.what(), "niente memoria");
    });
    EXPECT_FALSE(guardedAt(site, [] { throw std::runtime_error("niente memoria"); }));
    EXPECT_EQ(seenUnit, QStringLiteral("AboutBox"));
    EXPECT_EQ(seenLine, 57);
    // Still one box: the installed reporter took the place of the second box.
    EXPECT_EQ(dialogs.calls().size(), 1);

    // A reporter that fails itself falls back to the plain box with the original message.
    setCaughtReporter(
        [](const std::exception&, const CatchSite&) { throw std::runtime_error("disco pieno"); });
    dialogs.answerMessage(IDOK);
    EXPECT_FALSE(guardedAt(site, [] { throw std::runtime_error("niente memoria"); }));
    ASSERT_EQ(dialogs.calls().size(), 2);
    EXPECT_EQ(dialogs.calls().last().text, QStringLiteral("Errore nella creazione della finestra."));
    // Clearing the reporter restores the plain box for the tests that follow.
    setCaughtReporter({});
}

TEST(GuardTest, TheStandardDisplayCanBeReplacedAndFallsBackToThePlainBoxWhenItFails)
{
    ScriptedDialogProvider dialogs;
    QStringList displayed;
    // While a display is installed, guarded hands it the exception and shows no box.
    setExceptionDisplay([&](const std::exception& error) { displayed << QString::fromUtf8(error.what()); });
    EXPECT_FALSE(guarded([] { throw std::runtime_error("primo"); }));
    EXPECT_EQ(displayed, QStringList { QStringLiteral("primo") });
    EXPECT_TRUE(dialogs.calls().isEmpty());

    setExceptionDisplay([](const std::exception&) { throw std::runtime_error("disco pieno"); });
    dialogs.answerMessage(IDOK);
    EXPECT_FALSE(guarded([] { throw std::runtime_error("secondo"); }));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0].title, QStringLiteral("Contivo"));
    EXPECT_EQ(dialogs.messages()[0].text, QStringLiteral("secondo"));

    // An empty display restores the standard box, so "terzo" reaches the box and the cleared
    // display sees nothing more.
    setExceptionDisplay({});
    dialogs.answerMessage(IDOK);
    guarded([] { throw std::runtime_error("terzo"); });
    ASSERT_EQ(dialogs.messages().size(), 2);
    EXPECT_EQ(dialogs.messages()[1].text, QStringLiteral("terzo"));
    EXPECT_EQ(displayed.size(), 1);
}
