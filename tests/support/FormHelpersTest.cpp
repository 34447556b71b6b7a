/*
 * Exercises the form helpers against real Qt widgets: focusing a control through nested tab pages,
 * freeing child widgets in reverse creation order, finding direct children by exact object name,
 * reading a control's display text by widget kind, building menu actions and routing focus entry
 * and exit for field controls. It also checks that the owning string-object list frees carried
 * objects last to first, and how the modal form reacts to application activation and to
 * minimising. The focus tests first show the window and wait until it is active, because Qt gives
 * keyboard focus only inside an active window.
 */
#include "support/FormHelpers.h"
#include "support/ObjectList.h"
#include "support/TModalForm.h"
#include "support/Widgets.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

using namespace contivo;

namespace {

// The edit sits on page 1 of inner, which is itself page 1 of outer, and both tab widgets start on
// page 0, so FocusControl must switch every enclosing tab widget before the edit can take focus.
TEST(FocusControl, ActivatesEveryTabPageOnTheWayAndFocuses)
{
    QWidget window;
    auto* outer = new QTabWidget(&window);
    auto* inner = new QTabWidget;
    auto* edit = new QLineEdit;
    auto* innerPage = new QWidget;
    (new QVBoxLayout(innerPage))->addWidget(edit);
    outer->addTab(new QLineEdit, "Primo");
    outer->addTab(inner, "Secondo");
    inner->addTab(new QWidget, "A");
    inner->addTab(innerPage, "B");
    (new QVBoxLayout(&window))->addWidget(outer);
    // Show and activate first, since hasFocus stays false in a window that is not active.
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_EQ(outer->currentIndex(), 0);

    FocusControl(edit);
    EXPECT_EQ(outer->currentIndex(), 1);
    EXPECT_EQ(inner->currentIndex(), 1);
    EXPECT_TRUE(edit->hasFocus());
}

// Expected order c, b2, b1, b, a: children are freed from the last created to the first, and b's
// own children go before b itself; passing true then frees the container too.
TEST(FreeChildControls, FreesLastToFirstDepthFirst)
{
    // The container has no parent and lives on the heap because the second call is expected to
    // delete it, which a stack object could not survive.
    auto* container = new QWidget;
    QStringList order;
    auto track = [&](QWidget* w, const char* name) {
        w->setObjectName(name);
        // The name is a string literal, so the captured pointer stays valid after the lambda runs.
        QObject::connect(w, &QObject::destroyed, [&order, name] { order << name; });
        return w;
    };
    track(new QWidget(container), "a");
    QWidget* b = track(new QWidget(container), "b");
    track(new QLabel(b), "b1");
    track(new QLabel(b), "b2");
    track(new QPushButton(container), "c");
    // The QPointer turns null once the container is deleted, so deletion can be checked without
    // touching a dangling pointer.
    QPointer<QWidget> guard(container);

    FreeChildControls(container, false);
    EXPECT_EQ(order, QStringList({ "c", "b2", "b1", "b", "a" }));
    ASSERT_FALSE(guard.isNull());
    // findChildren searches at every depth, so an empty result means no widget of any level
    // remains.
    EXPECT_TRUE(container->findChildren<QWidget*>().isEmpty());
    FreeChildControls(container, true);
    EXPECT_TRUE(guard.isNull());
}

// The lookup is case-sensitive and covers only direct children: "LblNascosto" is missed from the
// container but found from its own parent frame.
TEST(FindChildControl, OnlyDirectChildrenWithTheExactName)
{
    QWidget container;
    auto* direct = new QLabel(&container);
    direct->setObjectName("LblTitolo");
    auto* frame = new QWidget(&container);
    auto* nested = new QLabel(frame);
    nested->setObjectName("LblNascosto");
    EXPECT_EQ(FindChildControl("LblTitolo", &container), direct);
    EXPECT_EQ(FindChildControl("lbltitolo", &container), nullptr);
    EXPECT_EQ(FindChildControl("LblNascosto", &container), nullptr);
    EXPECT_EQ(FindChildControl("LblNascosto", frame), nested);
}

// Each row pairs a control with the text GetControlText reads for its kind: current item for a
// combo, displayed text for a date edit, full contents with newlines for a memo, lines joined by
// newlines for a HintBox, the title for a menu and a window, and an empty string for a slider or a
// null pointer.
TEST(GetControlText, TextByKind)
{
    QWidget window;
    window.setWindowTitle("Finestra");
    auto* combo = new QComboBox(&window);
    combo->addItems({ "uno", "due" });
    combo->setCurrentIndex(1);
    auto* memo = new QPlainTextEdit("riga 1\nriga 2", &window);
    auto* hints = new HintBox(&window);
    hints->setLines({ "a", "b" });
    auto* panel = new FlatPanel(&window);
    panel->setText("Pannello");
    // 5 March 2024 shown with the format dd/MM/yyyy reads 05/03/2024, which is the expected text.
    auto* date = new QDateEdit(QDate(2024, 3, 5), &window);
    date->setDisplayFormat("dd/MM/yyyy");
    QMenu menu("Anni");
    QAction action("Esci");
    struct Row {
        const QObject* control;
        const char* expected;
    };
    // The widgets created in the table are parented to window, so they are freed with it at the
    // end of the test.
    const Row rows[] = {
        { new QLabel("Etichetta", &window), "Etichetta" },
        { new QPushButton("Bottone", &window), "Bottone" },
        { new QCheckBox("Spunta", &window), "Spunta" },
        { new QGroupBox("Gruppo", &window), "Gruppo" },
        { panel, "Pannello" },
        { combo, "due" },
        { new QLineEdit("testo", &window), "testo" },
        { date, "05/03/2024" },
        { memo, "riga 1\nriga 2" },
        { hints, "a\nb" },
        { &menu, "Anni" },
        { &action, "Esci" },
        { &window, "Finestra" },
        { new QSlider(&window), "" },
        { nullptr, "" },
    };
    for (const Row& row : rows)
        EXPECT_EQ(GetControlText(row.control), QString::fromUtf8(row.expected)) << row.expected;
}

// Trace of the insert index: first goes in with -1 giving [first], second at 0 gives [second,
// first], and last at 99, past the end, is appended as [second, first, last].
TEST(CreateMenuItem, AppendsOrInsertsWithNameTagAndHandler)
{
    QWidget owner;
    QMenu menu;
    int clicked = 0;
    QAction* first = CreateMenuItem(
        &owner, &menu, "MnuAnno2023", "2023", [&] { clicked = 2023; }, 2023, -1);
    QAction* second = CreateMenuItem(
        &owner, &menu, "MnuAnno2024", "2024", [&] { clicked = 2024; }, 2024, 0);
    QAction* last = CreateMenuItem(&owner, &menu, "MnuAnno2025", "2025", nullptr, 2025, 99);
    EXPECT_EQ(menu.actions(), QList<QAction*>({ second, first, last }));
    // The action's parent is the owner, not the menu it is shown in.
    EXPECT_EQ(first->parent(), &owner);
    EXPECT_EQ(second->objectName(), "MnuAnno2024");
    EXPECT_EQ(second->text(), "2024");
    // The same number is stored both as the "tag" property and as the action's data.
    EXPECT_EQ(second->property("tag").toInt(), 2024);
    EXPECT_EQ(second->data().toInt(), 2024);
    second->trigger();
    EXPECT_EQ(clicked, 2024);
    last->trigger(); // no handler: nothing happens
    EXPECT_EQ(clicked, 2024);
}

// Field controls at any depth, including the combo inside the group box, report entry and exit;
// the plain text edit does not.
TEST(WireFieldFocusHandlers, ReportsEnterAndExitOfFieldControlsOnly)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* first = new QLineEdit;
    first->setObjectName("EditS_Primo");
    auto* frame = new QGroupBox("Dentro");
    auto* combo = new QComboBox;
    combo->setObjectName("CmbTipo");
    combo->setEditable(true);
    auto* note = new QPlainTextEdit; // a text box is not a field control
    note->setObjectName("MemoNota");
    (new QVBoxLayout(frame))->addWidget(combo);
    layout->addWidget(first);
    layout->addWidget(frame);
    layout->addWidget(note);
    QStringList events;
    WireFieldFocusHandlers(
        &window, [&](QWidget* w) { events << "old:" + w->objectName(); },
        [&](QWidget* w) { events << "old-in:" + w->objectName(); });
    // Wiring again replaces the handlers.
    WireFieldFocusHandlers(
        &window, [&](QWidget* w) { events << "exit:" + w->objectName(); },
        [&](QWidget* w) { events << "enter:" + w->objectName(); });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Focusing the memo and clearing the log drops any events produced while the window was shown.
    note->setFocus();
    events.clear();
    // Trace: first gets focus (enter first), the combo takes it (exit first, enter combo), the
    // memo takes it (exit combo only, since a memo is not a field).
    first->setFocus();
    combo->setFocus();
    note->setFocus();
    // The absence of "old:" and "old-in:" entries shows that the second wiring replaced the first
    // rather than adding to it.
    EXPECT_EQ(
        events, QStringList({ "enter:EditS_Primo", "exit:EditS_Primo", "enter:CmbTipo", "exit:CmbTipo" }));
}

// Appends its name to a shared log on destruction, so the test can read the order in which the
// list frees its objects.
struct Tracked {
    Tracked(QStringList& log, QString name)
        : m_log(log)
        , m_name(std::move(name))
    {
    }
    ~Tracked() { m_log << m_name; }
    // Held by reference: the log must outlive every Tracked object.
    QStringList& m_log;
    QString m_name;
};

TEST(ObjectList, CarriedObjectsAreFreedLastToFirst)
{
    QStringList freed;
    auto list = std::make_unique<TStringObjectList<Tracked>>();
    list->add("a", std::make_unique<Tracked>(freed, "a"));
    // An entry may carry no object; object(1) then returns null, and nothing is logged for it when
    // the list is freed.
    list->add("b");
    list->add("c", std::make_unique<Tracked>(freed, "c"));
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->strings(), QStringList({ "a", "b", "c" }));
    EXPECT_EQ(list->indexOf("c"), 2);
    EXPECT_EQ(list->object(1), nullptr);
    EXPECT_EQ(list->object(2)->m_name, "c");
    // Only c and a carry objects, freed last to first; the list variable is then reset to null.
    FreeObjectList(list);
    EXPECT_EQ(freed, QStringList({ "c", "a" }));
    EXPECT_EQ(list, nullptr);
    FreeObjectList(list); // an emptied variable is fine

    {
        // The list owns the TOggettoIntero and frees it when colours leaves this scope.
        TStringObjectList<TOggettoIntero> colours;
        colours.add("Spesa", std::make_unique<TOggettoIntero>(0xFF0000));
        EXPECT_EQ(colours.object(0)->Valore, 0xFF0000);
    }
}

// The form emits broughtToFront, after kReactivateDelayMs, when the application becomes active,
// but only while the form is visible and enabled.
TEST(ModalForm, ComesBackToTheFrontWhenTheApplicationIsActivated)
{
    QWidget owner;
    owner.show();
    TModalForm form(&owner);
    QSignalSpy spy(&form, &TModalForm::broughtToFront);

    emit qApp->applicationStateChanged(Qt::ApplicationActive); // hidden: nothing to do
    form.show();
    form.setEnabled(false);
    emit qApp->applicationStateChanged(Qt::ApplicationActive); // disabled: nothing either
    // Waiting three times the delay lets any timer that was started fire, so a count of zero means
    // none was started.
    QTest::qWait(3 * TModalForm::kReactivateDelayMs);
    EXPECT_EQ(spy.count(), 0);

    form.setEnabled(true);
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    // spy.wait returns true once the signal arrives, giving the delayed reaction up to five
    // seconds.
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(form.isModal());
}

TEST(ModalForm, MinimisingTakesTheOwnerAlongAndRestoringBringsItBack)
{
    QWidget owner;
    owner.show();
    TModalForm form(&owner);
    form.show();
    // The form is on screen before its window state is changed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(owner.windowState() & Qt::WindowMinimized);
    form.setWindowState(Qt::WindowNoState);
    EXPECT_FALSE(owner.windowState() & Qt::WindowMinimized);
    EXPECT_FALSE(form.windowState() & Qt::WindowMinimized);
}

}
