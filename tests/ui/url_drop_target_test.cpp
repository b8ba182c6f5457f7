// The window's drop target: drags from other programs delivered as the windowing system
// delivers them (to the top-level window, which hands each event to the widget under the
// pointer), drags of selected text inside an editor run for real, and drops on the main
// window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMimeData>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/settings_path.h"
#include "tests/common/editor_lines.h"
#include "text/editable_text.h"
#include "ui/AppErrors.h"
#include "ui/LineView.h"
#include "ui/Main.h"
#include "ui/URLDropTarget.h"
#include "ui/UiLanguage.h"

using quelbrin::Bytes;
using quelbrin::test::Lines;
using quelbrin::test::SetInput;
using quelbrin::test::TextOf;

namespace {

// A window laid out like the main one: a label and a pane, the input editable, the output not.
struct StandInWindow {
  StandInWindow() {
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    label = new QLabel(QStringLiteral("input"));
    layout->addWidget(label);
    input = new LineView;
    input->SetEditableText(&inputText);
    layout->addWidget(input);
    output = new LineView;
    output->SetSource(&outputText);
    layout->addWidget(output);
    window.setCentralWidget(central);
    window.resize(400, 360);
  }
  void Show() {
    window.show();
    QApplication::processEvents();
  }

  // Replaces the text of `view` as the window's Open does.
  void Load(LineView* view, const char* line) {
    quelbrin::text::LineStore store;
    store.AppendLine(line);
    (view == input ? inputText : outputText).Load(std::move(store));
    view->Reset();
  }

  // Declared before the window, whose panes read them until it has gone.
  quelbrin::text::EditableText inputText;
  quelbrin::text::EditableText outputText;
  QMainWindow window;
  QLabel* label = nullptr;
  LineView* input = nullptr;
  LineView* output = nullptr;
};

// Where `widget`'s middle is, in the window's coordinates.
QPoint Over(const QWidget* widget) {
  return widget->mapTo(widget->window(), widget->rect().center());
}

std::unique_ptr<QMimeData> PlainText(const QByteArray& utf8) {
  auto data = std::make_unique<QMimeData>();
  data->setData(QStringLiteral("text/plain"), utf8);
  return data;
}

// One drag from another program: every event goes to the window's platform window, so Qt
// picks the receiving widget itself, moving between widgets included. The source offers
// `actions` and proposes the one Qt picks for `modifiers` (Shift: a move, Alt: a link).
class ExternalDrag {
 public:
  ExternalDrag(QWidget* window, const QMimeData* data,
               Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
      : window_(window->windowHandle()), data_(data), actions_(actions), modifiers_(modifiers) {}

  bool Enter(QPoint at) {
    QDragEnterEvent event(at, actions_, data_, Qt::LeftButton, modifiers_);
    return Send(event);
  }
  bool Move(QPoint at) {
    QDragMoveEvent event(at, actions_, data_, Qt::LeftButton, modifiers_);
    return Send(event);
  }
  void Leave() {
    QDragLeaveEvent event;
    QCoreApplication::sendEvent(window_, &event);
  }
  bool Drop(QPoint at) {
    QDropEvent event(at, actions_, data_, Qt::LeftButton, modifiers_);
    return Send(event);
  }
  // Enter, one move, drop; false when any step was refused.
  bool DropAt(QPoint at) {
    const bool entered = Enter(at);
    const bool moved = Move(at);
    const bool dropped = Drop(at);
    return entered && moved && dropped;
  }

  // What the source proposed and what the window answered, at each event sent so far.
  std::vector<std::pair<Qt::DropAction, Qt::DropAction>> answers;

 private:
  bool Send(QDropEvent& event) {
    QCoreApplication::sendEvent(window_, &event);
    answers.emplace_back(event.proposedAction(),
                         event.isAccepted() ? event.dropAction() : Qt::IgnoreAction);
    return event.isAccepted();
  }

  QWindow* window_;
  const QMimeData* data_;
  Qt::DropActions actions_;
  Qt::KeyboardModifiers modifiers_;
};

template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& test) {
  return test.param.name;
}

// Failure messages name a case rather than dump its bytes.
template <typename Case>
void PrintCase(const Case& c, std::ostream* os) {
  *os << c.name;
}

// The component on a shown stand-in window, with every event it raises written to a log.
class DropTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    target_ = new TURLDropTarget(&win_.window);
    target_->OnBeforeDrop = [this](QObject* sender) { Log("before", sender); };
    target_->OnDrop = [this](QObject* sender) { Log("drop", sender); };
    win_.Show();
  }

  void Log(const char* event, QObject* sender) {
    EXPECT_EQ(sender, target_) << event;
    log_.push_back(std::string(event) + ":" + target_->DroppedText);
  }
  void LogDragEvents(long enterAnswer = 0, long overAnswer = 0) {
    target_->OnDragEnter = [this, enterAnswer](QObject* sender, long& accept) {
      Log("enter", sender);
      accept = enterAnswer;
    };
    target_->OnDragOver = [this, overAnswer](QObject* sender, long& accept) {
      Log("over", sender);
      accept = overAnswer;
    };
    target_->OnDragLeave = [this](QObject* sender, long&) { Log("leave", sender); };
  }
  // Drops `utf8` as plain text on the window's label, clear of both editors.
  bool DropText(const QByteArray& utf8) {
    auto data = PlainText(utf8);
    return ExternalDrag(&win_.window, data.get()).DropAt(Over(win_.label));
  }

  StandInWindow win_;
  TURLDropTarget* target_ = nullptr;
  std::vector<std::string> log_;
};

// --- What a drop of text leaves in DroppedText ---

struct TextCase {
  const char* name;
  QByteArray dragged;  // the drag's text/plain, UTF-8 as other programs offer it
  Bytes expected;      // code page 932
};

void PrintTo(const TextCase& c, std::ostream* os) { PrintCase(c, os); }

class DroppedTextTest : public DropTargetTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(DroppedTextTest, HoldsTheTextInTheDisplayCodePage) {
  EXPECT_TRUE(DropText(GetParam().dragged));
  EXPECT_EQ(target_->DroppedText, GetParam().expected);
  EXPECT_TRUE(target_->DroppedTextDelivered());
  EXPECT_EQ(log_.back(), "drop:" + GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DroppedTextTest,
    ::testing::Values(TextCase{"OneUrl", "https://example.jp/find?q=%E3%81%82&n=1",
                               "https://example.jp/find?q=%E3%81%82&n=1"},
                      TextCase{"LineBreaksKept", "one\r\ntwo\nthree\rfour\n",
                               "one\r\ntwo\nthree\rfour\n"},
                      TextCase{"CutAtNul", QByteArray("abc\0def", 7), "abc"},
                      TextCase{"NulFirstIsEmptyText", QByteArray("\0abc", 4), ""},
                      TextCase{"EmptyText", "", ""},
                      TextCase{"Japanese", "q=\xE3\x81\x82\xE3\x81\x84", "q=\x82\xA0\x82\xA2"},
                      // é and an emoji (a surrogate pair: one character) are not in the code page.
                      TextCase{"MissingFromCodePage",
                               "a\xC3\xA9"
                               "b\xF0\x9F\x98\x80"
                               "c",
                               "a\x81\xAC"
                               "b\x81\xAC"
                               "c"}),
    CaseName<TextCase>);

TEST_F(DropTargetTest, SecondDropReplacesTheFirstWhole) {
  ASSERT_TRUE(DropText("a much longer first text"));
  ASSERT_TRUE(DropText("ab"));
  EXPECT_EQ(target_->DroppedText, "ab");
}

// --- The action a drop is taken with, which decides whether the source keeps its text ---

struct ActionCase {
  const char* name;
  Qt::DropActions offered;
  Qt::KeyboardModifiers modifiers;
  Qt::DropAction proposed;
  Qt::DropAction taken;
};

void PrintTo(const ActionCase& c, std::ostream* os) { PrintCase(c, os); }

class DropActionTest : public DropTargetTest, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(DropActionTest, IsACopyWheneverTheSourceAllowsOne) {
  const ActionCase& c = GetParam();
  auto data = PlainText("https://example.jp/?q=%E3%81%82");
  ExternalDrag drag(&win_.window, data.get(), c.offered, c.modifiers);
  ASSERT_TRUE(drag.DropAt(Over(win_.label)));
  EXPECT_EQ(target_->DroppedText, "https://example.jp/?q=%E3%81%82");
  using Answer = std::pair<Qt::DropAction, Qt::DropAction>;
  EXPECT_EQ(drag.answers, std::vector<Answer>(3, Answer(c.proposed, c.taken)))
      << "enter, move and drop answer alike";
}

INSTANTIATE_TEST_SUITE_P(
    DropTargetTest, DropActionTest,
    ::testing::Values(
        ActionCase{"CopyProposed", Qt::CopyAction | Qt::MoveAction, Qt::NoModifier, Qt::CopyAction,
                   Qt::CopyAction},
        ActionCase{"MoveProposedWhereCopyIsAllowed", Qt::CopyAction | Qt::MoveAction,
                   Qt::ShiftModifier, Qt::MoveAction, Qt::CopyAction},
        ActionCase{"LinkProposedWhereCopyIsAllowed", Qt::CopyAction | Qt::LinkAction,
                   Qt::AltModifier, Qt::LinkAction, Qt::CopyAction},
        ActionCase{"MoveOnly", Qt::MoveAction, Qt::NoModifier, Qt::MoveAction, Qt::MoveAction},
        ActionCase{"LinkOnly", Qt::LinkAction, Qt::NoModifier, Qt::LinkAction, Qt::LinkAction}),
    CaseName<ActionCase>);

// --- Drops without text ---

struct NoTextCase {
  const char* name;
  void (*fill)(QMimeData&);
};

void PrintTo(const NoTextCase& c, std::ostream* os) { PrintCase(c, os); }

class NoTextDropTest : public DropTargetTest, public ::testing::WithParamInterface<NoTextCase> {};

TEST_P(NoTextDropTest, KeepsTheLastTextAndStillRaisesOnDrop) {
  ASSERT_TRUE(DropText("earlier"));
  log_.clear();

  QMimeData data;
  GetParam().fill(data);
  ExternalDrag drag(&win_.window, &data);
  const QPoint at = Over(win_.input->viewport());
  EXPECT_TRUE(drag.Enter(at)) << "accepted while it moves";
  EXPECT_TRUE(drag.Move(at));
  EXPECT_FALSE(drag.Drop(at)) << "the source learns that nothing was taken";

  EXPECT_EQ(target_->DroppedText, "earlier");
  EXPECT_FALSE(target_->DroppedTextDelivered());
  EXPECT_EQ(log_, (std::vector<std::string>{"before:earlier", "drop:earlier"}));
  EXPECT_EQ(TextOf(*win_.input), "");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NoTextDropTest,
    ::testing::Values(
        // A file list: QMimeData::text() would make a text of its URLs.
        NoTextCase{
            "FileList",
            [](QMimeData& d) { d.setUrls({QUrl(QStringLiteral("file:///home/user/a.txt"))}); }},
        NoTextCase{"Image",
                   [](QMimeData& d) { d.setImageData(QImage(4, 4, QImage::Format_RGB32)); }},
        NoTextCase{"HtmlOnly", [](QMimeData& d) { d.setHtml(QStringLiteral("<b>x</b>")); }},
        NoTextCase{"NoFormats", [](QMimeData&) {}}),
    CaseName<NoTextCase>);

TEST_F(DropTargetTest, NotDeliveredBeforeAnyDrop) {
  EXPECT_FALSE(target_->DroppedTextDelivered());
  EXPECT_TRUE(target_->DroppedText.empty());
}

// --- The whole window is the target ---

struct PlaceCase {
  const char* name;
  QPoint (*at)(StandInWindow&);
};

void PrintTo(const PlaceCase& c, std::ostream* os) { PrintCase(c, os); }

class DropPlaceTest : public DropTargetTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(DropPlaceTest, ReachesTheComponentAndInsertsNothing) {
  win_.Load(win_.input, "typed");
  win_.Load(win_.output, "result");
  LogDragEvents();

  auto data = PlainText("dropped");
  ExternalDrag drag(&win_.window, data.get());
  EXPECT_TRUE(drag.DropAt(GetParam().at(win_)));

  EXPECT_EQ(target_->DroppedText, "dropped");
  EXPECT_EQ(log_, (std::vector<std::string>{"enter:", "over:", "before:", "drop:dropped"}));
  EXPECT_EQ(TextOf(*win_.input), "typed");
  EXPECT_EQ(TextOf(*win_.output), "result");
}

INSTANTIATE_TEST_SUITE_P(
    Places, DropPlaceTest,
    ::testing::Values(
        PlaceCase{"Label", [](StandInWindow& w) { return Over(w.label); }},
        PlaceCase{"InputText", [](StandInWindow& w) { return Over(w.input->viewport()); }},
        PlaceCase{"ReadOnlyOutput", [](StandInWindow& w) { return Over(w.output->viewport()); }},
        // Left of the text: the line numbers, which are not the viewport.
        PlaceCase{"LineNumbers",
                  [](StandInWindow& w) {
                    const QPoint at = w.input->mapTo(
                        &w.window, QPoint(w.input->viewport()->x() / 2, w.input->height() / 2));
                    EXPECT_NE(w.window.childAt(at), w.input->viewport());
                    EXPECT_TRUE(w.input->isAncestorOf(w.window.childAt(at)));
                    return at;
                  }}),
    CaseName<PlaceCase>);

// --- Drag events ---

TEST_F(DropTargetTest, WithoutHandlersEveryDragIsAccepted) {
  QMimeData files;
  files.setUrls({QUrl(QStringLiteral("file:///tmp/a"))});
  ExternalDrag drag(&win_.window, &files);
  EXPECT_TRUE(drag.Enter(Over(win_.label)));
  EXPECT_TRUE(drag.Move(Over(win_.input->viewport())));
  EXPECT_TRUE(drag.Move(Over(win_.output->viewport())));
  drag.Leave();
}

struct AnswerCase {
  long enter, over;
  bool entered, moved;
  std::vector<std::string> log;
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
  *os << "enter " << c.enter << ", over " << c.over;
}

const AnswerCase kHandlerAnswers[] = {
    {0, 0, true, true, {"enter:", "over:", "leave:"}},
    // Qt offers a refused drag no moves; nor is there a leave for a drag never let in.
    {1, 0, false, false, {"enter:"}},
    {0, -1, true, false, {"enter:", "over:", "leave:"}},
};

class HandlersAnswer : public DropTargetTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(HandlersAnswer, DecidesWhetherTheDragEntersAndMoves) {
  const AnswerCase& c = GetParam();
  SCOPED_TRACE(testing::Message() << "enter " << c.enter << ", over " << c.over);
  LogDragEvents(c.enter, c.over);
  log_.clear();
  auto data = PlainText("x");
  ExternalDrag drag(&win_.window, data.get());
  EXPECT_EQ(drag.Enter(Over(win_.input->viewport())), c.entered);
  EXPECT_EQ(drag.Move(Over(win_.input->viewport())), c.moved);
  drag.Leave();
  QApplication::processEvents();
  EXPECT_EQ(log_, c.log);
}

INSTANTIATE_TEST_SUITE_P(DropTargetTest, HandlersAnswer, ::testing::ValuesIn(kHandlerAnswers));

TEST_F(DropTargetTest, RefusedDragEntersAgainOverAnotherWidget) {
  LogDragEvents(1);
  auto data = PlainText("x");
  ExternalDrag drag(&win_.window, data.get());
  EXPECT_FALSE(drag.Enter(Over(win_.input->viewport())));
  EXPECT_FALSE(drag.Move(Over(win_.label)));
  QApplication::processEvents();
  EXPECT_EQ(log_, (std::vector<std::string>{"enter:", "enter:"}));
}

TEST_F(DropTargetTest, ARefusedDropTargetLeavesTheEditorAlone) {
  // Refusing must not hand the drag back to the editor under it.
  LogDragEvents(1, 1);
  auto data = PlainText("x");
  ExternalDrag drag(&win_.window, data.get());
  drag.Enter(Over(win_.input->viewport()));
  drag.Move(Over(win_.input->viewport()));
  drag.Drop(Over(win_.input->viewport()));
  EXPECT_EQ(TextOf(*win_.input), "");
}

TEST_F(DropTargetTest, MovingBetweenWidgetsIsOneDragOverTheWindow) {
  LogDragEvents();
  auto data = PlainText("x");
  ExternalDrag drag(&win_.window, data.get());
  drag.Enter(Over(win_.label));
  drag.Move(Over(win_.input->viewport()));
  drag.Move(Over(win_.label));
  drag.Move(Over(win_.output->viewport()));
  QApplication::processEvents();
  ASSERT_FALSE(log_.empty());
  EXPECT_EQ(log_.front(), "enter:");
  for (std::size_t i = 1; i < log_.size(); ++i) EXPECT_EQ(log_[i], "over:") << i;

  drag.Leave();
  EXPECT_EQ(log_.back(), "over:") << "the leave waits until Qt has finished the move";
  QApplication::processEvents();
  EXPECT_EQ(log_.back(), "leave:");
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "leave:"), 1);

  // A new drag enters again.
  log_.clear();
  drag.Enter(Over(win_.output->viewport()));
  EXPECT_EQ(log_, std::vector<std::string>{"enter:"});
  drag.Leave();
  QApplication::processEvents();
}

TEST_F(DropTargetTest, DropRaisesBeforeDropThenFetchesThenRaisesOnDrop) {
  LogDragEvents();
  ASSERT_TRUE(DropText("first"));
  ASSERT_TRUE(DropText("second"));
  QApplication::processEvents();
  // Each drop: OnBeforeDrop still sees the previous text, OnDrop the new one; no leave.
  EXPECT_EQ(log_,
            (std::vector<std::string>{"enter:", "over:", "before:", "drop:first", "enter:first",
                                      "over:first", "before:first", "drop:second"}));
}

// --- Registration ---

TEST(DropTargetRegistration, OneTargetPerWindow) {
  StandInWindow win;
  TURLDropTarget first(&win.window);
  TURLDropTarget second(&win.window);
  int firstDrops = 0;
  int secondDrops = 0;
  first.OnDrop = [&](QObject*) { ++firstDrops; };
  second.OnDrop = [&](QObject*) { ++secondDrops; };
  win.Show();
  EXPECT_TRUE(win.window.acceptDrops());

  auto data = PlainText("x");
  EXPECT_TRUE(ExternalDrag(&win.window, data.get()).DropAt(Over(win.input->viewport())));
  EXPECT_EQ(firstDrops, 1);
  EXPECT_EQ(secondDrops, 0);
  EXPECT_TRUE(second.DroppedText.empty());
}

// --- Dragging selected text inside the program ---

// Presses on the selection of `view`, moves far enough to start Qt's drag and, once the drag
// runs, moves the pointer to `to` (window coordinates) and releases it there.
void DragSelection(LineView* view, QPoint to) {
  QWidget* viewport = view->viewport();
  QWindow* window = viewport->window()->windowHandle();
  const LineView::Position anchor = view->Anchor();
  const LineView::Position caret = view->Caret();
  const auto [start, end] = std::minmax(anchor, caret);
  const QPoint from = (view->CaretRect(start).center() + view->CaretRect(end).center()) / 2;

  bool dragRan = false;
  // Qt's drag runs its own event loop; this runs inside it.
  QTimer::singleShot(0, [&] {
    dragRan = true;
    const QPointF global = window->mapToGlobal(QPointF(to));
    QMouseEvent move(QEvent::MouseMove, QPointF(to), global, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(to), global, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &release);
  });
  QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
  const QPoint away = from + QPoint(QApplication::startDragDistance() + 10, 0);
  QMouseEvent move(QEvent::MouseMove, QPointF(away), viewport->mapToGlobal(QPointF(away)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &move);
  ASSERT_TRUE(dragRan) << "no drag started";
}

// Where the caret at `at` of `view` is, in the window's coordinates.
QPoint AtCaret(StandInWindow& win, LineView* view, LineView::Position at) {
  return view->viewport()->mapTo(&win.window, view->CaretRect(at).center());
}

TEST_F(DropTargetTest, DraggingSelectedTextInTheInputMovesItThereInOneStep) {
  LogDragEvents();
  win_.Load(win_.input, "hello world");
  win_.input->SetSelection({0, 6}, {0, 11});

  DragSelection(win_.input, AtCaret(win_, win_.input, {0, 0}));

  EXPECT_EQ(TextOf(*win_.input), "worldhello ");
  QApplication::processEvents();
  EXPECT_EQ(log_, std::vector<std::string>{});
  win_.input->Undo();
  EXPECT_EQ(TextOf(*win_.input), "hello world");
  EXPECT_FALSE(win_.input->CanUndo());
}

// Between the panes: the output gives a copy of every byte and keeps it; the input's text
// leaves it for a pane that takes no drop only if taken, which the output never does.
TEST_F(DropTargetTest, DraggingBetweenThePanesCopiesIntoTheInputOnly) {
  LogDragEvents();
  win_.Load(win_.output, "o\x80ut");
  win_.Load(win_.input, "in");
  win_.output->SetSelection({0, 0}, {0, 4});
  DragSelection(win_.output, AtCaret(win_, win_.input, {0, 1}));
  EXPECT_EQ(TextOf(*win_.input), "io\x80utn");
  EXPECT_EQ(TextOf(*win_.output), "o\x80ut");

  win_.input->SetSelection({0, 0}, {0, 2});
  DragSelection(win_.input, AtCaret(win_, win_.output, {0, 1}));
  EXPECT_EQ(TextOf(*win_.input), "io\x80utn");
  EXPECT_EQ(TextOf(*win_.output), "o\x80ut");
  QApplication::processEvents();
  EXPECT_EQ(log_, std::vector<std::string>{});
}

TEST_F(DropTargetTest, SelectedTextDroppedBesideThePanesGoesNowhere) {
  LogDragEvents();
  win_.Load(win_.input, "hello world");
  win_.input->SelectAll();

  DragSelection(win_.input, Over(win_.label));

  EXPECT_EQ(TextOf(*win_.input), "hello world");
  QApplication::processEvents();
  EXPECT_EQ(log_, std::vector<std::string>{});
  EXPECT_FALSE(target_->DroppedTextDelivered());
}

// --- The main window ---

class MainWindowDrop : public ::testing::Test {
 protected:
  void SetUp() override {
    RemoveSettings();
    quelbrin::SetMessageHandler(
        [](quelbrin::MessageKind, const QString& text) { ADD_FAILURE() << text.toStdString(); });
    form_ = std::make_unique<TMainForm>();
    form_->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    form_->hide();
    form_.reset();
    quelbrin::SetMessageHandler({});
    RemoveSettings();
  }
  static void RemoveSettings() {
    QFile::remove(QString::fromStdString(quelbrin::SettingsFilePath()));
  }

  bool Drop(const QMimeData& data, const QWidget* over) {
    return ExternalDrag(form_.get(), &data).DropAt(Over(over));
  }
  bool DropText(const QByteArray& utf8, const QWidget* over) {
    return Drop(*PlainText(utf8), over);
  }

  std::unique_ptr<TMainForm> form_;
};

TEST_F(MainWindowDrop, TextReplacesTheInputWherever) {
  const QWidget* const places[] = {form_->InputTxt->viewport(), form_->OutputTxt->viewport(),
                                   form_->statusBar()};
  for (const QWidget* over : places) {
    SCOPED_TRACE(over->metaObject()->className());
    form_->ActionClearExecute();
    SetInput(*form_, {"typed", "by hand"});
    form_->Host().AppendOutput("result", 0);
    form_->Host().SetStatusText("status");

    EXPECT_TRUE(DropText("https://example.jp/?q=%E3%81%82\r\n\xE3\x81\x82", over));

    EXPECT_EQ(Lines(*form_->InputTxt),
              (std::vector<Bytes>{"https://example.jp/?q=%E3%81%82", "\x82\xA0"}));
    EXPECT_TRUE(form_->ActionClear->isEnabled());
    EXPECT_EQ(Lines(*form_->OutputTxt), std::vector<Bytes>{"result"});
    EXPECT_EQ(form_->StatusText(), QStringLiteral("status"));
  }
}

TEST_F(MainWindowDrop, TextWithALineLongerThanTheWindowTakesIsRefused) {
  std::vector<QString> shown;
  quelbrin::SetMessageHandler([&](quelbrin::MessageKind kind, const QString& text) {
    EXPECT_EQ(kind, quelbrin::MessageKind::ErrorBox);
    shown.push_back(text);
  });
  SetInput(*form_, {"kept"});
  DropText("short\r\n" + QByteArray(qsizetype(LineView::kMaxLineBytes + 1), 'a'),
           form_->InputTxt->viewport());
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], LineView::LongLineRefusal() + u'.');
  EXPECT_EQ(Lines(*form_->InputTxt), std::vector<Bytes>{"kept"});
  // What follows a NUL is never taken, so it does not count.
  EXPECT_TRUE(DropText("two\r\nlines" + QByteArray(1, '\0') +
                           QByteArray(qsizetype(LineView::kMaxLineBytes + 1), 'a'),
                       form_->InputTxt->viewport()));
  EXPECT_EQ(Lines(*form_->InputTxt), (std::vector<Bytes>{"two", "lines"}));
  EXPECT_EQ(shown.size(), 1u);
}

// Open reads a file larger than its first block in later turns. A drop meanwhile replaces the
// input, and the file does not come in over it afterwards; a refused drop changes nothing,
// so the file still comes in.
TEST_F(MainWindowDrop, DropWhileOpenReadsAFileWinsOverTheFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("large.txt"));
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray line = QByteArray(99, 'x') + '\n';
    for (std::size_t written = 0; written <= TMainForm::kOpenBlockBytes + line.size();
         written += line.size()) {
      ASSERT_EQ(file.write(line), line.size());
    }
  }
  std::vector<QString> shown;
  quelbrin::SetMessageHandler(
      [&](quelbrin::MessageKind, const QString& text) { shown.push_back(text); });
  SetInput(*form_, {"kept"});
  form_->FileOpen1Accept(path);
  ASSERT_TRUE(form_->OpenPending());
  DropText(QByteArray(qsizetype(LineView::kMaxLineBytes + 1), 'a'), form_->InputTxt->viewport());
  EXPECT_EQ(shown.size(), 1u) << "too long a line is refused";
  EXPECT_TRUE(form_->OpenPending()) << "and the file is still on its way";

  ASSERT_TRUE(DropText("dropped", form_->InputTxt->viewport()));
  EXPECT_FALSE(form_->OpenPending());
  QApplication::processEvents();
  EXPECT_EQ(Lines(*form_->InputTxt), std::vector<Bytes>{"dropped"});

  form_->FileOpen1Accept(path);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form_->OpenPending(); }, 30000));
  EXPECT_GT(form_->InputTxt->LineCount(), 40000u) << "without a drop the file comes in";
  EXPECT_EQ(shown.size(), 1u);
}

TEST_F(MainWindowDrop, TextBeginningWithNulEmptiesTheInput) {
  ASSERT_TRUE(DropText("first", form_->InputTxt->viewport()));
  ASSERT_TRUE(form_->ActionClear->isEnabled());
  EXPECT_TRUE(DropText(QByteArray("\0second", 7), form_->InputTxt->viewport()));
  EXPECT_TRUE(TextOf(*form_->InputTxt).empty());
  EXPECT_FALSE(form_->ActionClear->isEnabled());
  EXPECT_EQ(form_->InputTxt->Caret(), (LineView::Position{0, 0}));
}

TEST_F(MainWindowDrop, DropWithoutTextKeepsWhatWasTypedSince) {
  ASSERT_TRUE(DropText("first", form_->InputTxt->viewport()));
  form_->InputTxt->setFocus();
  QTest::keyClick(form_->InputTxt, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(form_->InputTxt, QStringLiteral(" edited"));
  ASSERT_EQ(TextOf(*form_->InputTxt), "first edited");

  QMimeData files;
  files.setUrls({QUrl(QStringLiteral("file:///home/user/a.txt"))});
  EXPECT_FALSE(Drop(files, form_->InputTxt->viewport()));

  EXPECT_EQ(TextOf(*form_->InputTxt), "first edited");
  EXPECT_TRUE(form_->ActionClear->isEnabled());
}

TEST_F(MainWindowDrop, DropDuringAConversionFeedsTheLinesNotYetRead) {
  SetInput(*form_, {"a", "b", "c"});
  int outputAtDrop = -1;
  // Runs in the conversion's first pass over pending events, after line 0.
  QTimer::singleShot(0, form_.get(), [&] {
    outputAtDrop = static_cast<int>(form_->OutputTxt->LineCount());
    EXPECT_TRUE(DropText("x\ny%21", form_->statusBar()));
  });
  form_->ActionConvExecute();

  EXPECT_EQ(outputAtDrop, 1);
  // Line 1 is read from the dropped text; line 2 is past its end and reads as empty.
  EXPECT_EQ(Lines(*form_->OutputTxt), (std::vector<Bytes>{"a", "y!", ""}));
  EXPECT_EQ(Lines(*form_->InputTxt), (std::vector<Bytes>{"x", "y%21"}));
}

}  // namespace

int main(int argc, char** argv) {
  // The offscreen platform's drag does nothing, so a drag started inside the program never
  // reaches a widget there; the minimal platform runs it as a desktop would.
  std::vector<char*> args(argv, argv + argc);
  char platformOption[] = "-platform";
  char platform[] = "minimal:enable_fonts";
  args.push_back(platformOption);
  args.push_back(platform);
  int qtArgc = static_cast<int>(args.size());
  args.push_back(nullptr);
  QApplication app(qtArgc, args.data());
  // The texts these tests pin are the Japanese ones.
  quelbrin::UseLanguage(quelbrin::Language::Japanese);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
