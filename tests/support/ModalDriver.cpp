#include "ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

// How often the watchdog looks for modal widgets left unanswered.
constexpr int kWatchIntervalMs = 50;
// A modal widget is answered once the window system gave it the focus, as a user sees it; one that never
// gets it is answered after this long.
constexpr int kFocusWaitMs = 250;
// An answer may close its widget a little later (a button's shortcut animates its click): one still
// open this long after its answer returned was refused.
constexpr int kCloseWaitMs = 1000;

bool hasWindowFocus(QWidget* w) {
    return w->isActiveWindow() || (w->windowHandle() && QGuiApplication::focusWindow() == w->windowHandle());
}

QString kindOf(QWidget* w) {
    if (qobject_cast<QMessageBox*>(w))
        return QStringLiteral("QMessageBox");
    if (qobject_cast<QFileDialog*>(w))
        return QStringLiteral("QFileDialog");
    if (qobject_cast<QInputDialog*>(w))
        return QStringLiteral("QInputDialog");
    return QString::fromLatin1(w->metaObject()->className());
}

QString named(QWidget* w) {
    return QStringLiteral("%1 \"%2\"").arg(kindOf(w), w->windowTitle());
}

} // namespace

ModalDriver::ModalDriver(int answerWithinMs) : answerWithinMs(answerWithinMs) {
    qApp->installEventFilter(this);
    connect(&watchdog, &QTimer::timeout, this, &ModalDriver::watch);
    watchdog.start(kWatchIntervalMs);
}

ModalDriver::~ModalDriver() {
    qApp->removeEventFilter(this);
    // Said once more where the test's own output shows it, also when the test did not ask.
    for (const QString& problem : qAsConst(problemList))
        qWarning("ModalDriver: %s", qPrintable(problem));
}

// expected is compared with the name from kindOf; an empty one accepts any widget.
void ModalDriver::queue(const QString& expected, std::function<void(QWidget*)> run) {
    steps.append({expected, std::move(run)});
}

void ModalDriver::pressButton(QMessageBox::StandardButton button) {
    queue(QStringLiteral("QMessageBox"), [this, button](QWidget* w) {
        // The cast holds because poll runs a step only after the kind has matched.
        auto* box = static_cast<QMessageBox*>(w);
        QAbstractButton* b = box->button(button);
        if (!b) {
            problemList
                << QStringLiteral("message box \"%1\" has no button %2").arg(box->text()).arg(int(button));
            // Without this the box would stay open and its exec() would not return.
            box->reject();
            return;
        }
        b->click();
    });
}

void ModalDriver::chooseFile(const QString& path) {
    queue(QStringLiteral("QFileDialog"), [path](QWidget* w) {
        auto* dialog = static_cast<QFileDialog*>(w);
        // Qt's own overwrite question is answered as confirmed, as a user who chose the file would.
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
        // selectFile() leaves a name field that has the focus as it is, and the dialog has it as soon as
        // the window system activated it: taken off, so the name is written whichever came first.
        if (QWidget* focused = QApplication::focusWidget())
            if (dialog->isAncestorOf(focused))
                focused->clearFocus();
        dialog->selectFile(path);
        // QFileDialog's accept() is protected; called through QDialog it still checks the name as the
        // Open button does, and a name it refuses leaves the dialog open (the driver then reports it).
        static_cast<QDialog*>(dialog)->accept();
    });
}

void ModalDriver::cancelFileDialog() {
    queue(QStringLiteral("QFileDialog"), [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
}

void ModalDriver::enterText(const QString& text) {
    queue(QStringLiteral("QInputDialog"), [text](QWidget* w) {
        auto* dialog = static_cast<QInputDialog*>(w);
        dialog->setTextValue(text);
        dialog->accept();
    });
}

void ModalDriver::cancelInput() {
    queue(QStringLiteral("QInputDialog"), [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
}

void ModalDriver::act(std::function<void(QWidget*)> handler) {
    queue(QString(), std::move(handler));
}

bool ModalDriver::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) {
        if (auto* w = qobject_cast<QWidget*>(watched))
            noteShown(w);
    } else if (event->type() == QEvent::WindowActivate) {
        for (const Showing& s : showings)
            if (s.widget == watched && !s.answered)
                QTimer::singleShot(0, this, &ModalDriver::answerNext);
    } else if (event->type() == QEvent::Hide) {
        for (int i = showings.size() - 1; i >= 0; --i)
            if (showings[i].widget == watched)
                showings.removeAt(i);
    }
    return false;
}

void ModalDriver::noteShown(QWidget* w) {
    if (!w->isWindow() || !w->isModal())
        return;
    for (const Showing& s : showings)
        if (s.widget == w)
            return;
    Showing showing;
    showing.widget = w;
    showing.since.start();
    showings.append(showing);
    // Answered from the event loop, never from inside show(): an exec() that has not yet entered its
    // loop would wait for ever on a dialog closed before it. A fresh timer also fires inside the loop
    // of a dialog opened by another one's answer, where a repeating one whose slot runs would not.
    if (hasWindowFocus(w))
        QTimer::singleShot(0, this, &ModalDriver::answerNext);
}

void ModalDriver::answerNext() {
    for (const Showing& s : showings) {
        if (s.widget && !s.answered && s.widget->isVisible() &&
            (hasWindowFocus(s.widget) || s.since.elapsed() >= kFocusWaitMs)) {
            answer(s.widget);
            return;
        }
    }
}

ModalDriver::Seen ModalDriver::look(QWidget* w) const {
    Seen seen;
    seen.kind = kindOf(w);
    seen.title = w->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
        seen.text = box->text();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        if (box->defaultButton())
            seen.defaultButton = box->standardButton(box->defaultButton());
    } else if (auto* file = qobject_cast<QFileDialog*>(w)) {
        seen.text = file->nameFilters().join(QStringLiteral(";;"));
        seen.directory = file->directory().absolutePath();
    } else if (auto* input = qobject_cast<QInputDialog*>(w)) {
        seen.text = input->labelText();
        seen.inputText = input->textValue();
    }
    return seen;
}

ModalDriver::Showing* ModalDriver::showingOf(QWidget* w) {
    for (Showing& s : showings)
        if (s.widget == w)
            return &s;
    return nullptr;
}

void ModalDriver::answer(QWidget* w) {
    const Seen seen = look(w);
    seenList.append(seen);
    if (Showing* s = showingOf(w)) {
        s->answered = true;
        s->text = seen.text;
    }

    if (steps.isEmpty()) {
        dismiss(w, QStringLiteral("unexpected %1 \"%2\" (%3)").arg(seen.kind, seen.title, seen.text));
        return;
    }
    Step step = steps.takeFirst();
    if (!step.expected.isEmpty() && step.expected != seen.kind) {
        dismiss(w, QStringLiteral("expected %1, got %2 \"%3\" (%4)")
                       .arg(step.expected, seen.kind, seen.title, seen.text));
        return;
    }
    QPointer<QWidget> guard(w);
    if (Showing* s = showingOf(w))
        s->answering = true;
    step.run(w);
    // Still in the showing it answered (a hide ends a showing): the watchdog closes it if it stays.
    if (Showing* s = showingOf(guard)) {
        s->answering = false;
        s->answeredAt.start();
    }
}

void ModalDriver::watch() {
    // A modal widget shown before this driver existed has sent no show event to it.
    if (QWidget* active = QApplication::activeModalWidget())
        if (active->isVisible())
            noteShown(active);
    for (int i = showings.size() - 1; i >= 0; --i)
        if (!showings[i].widget)
            showings.removeAt(i);
    for (const Showing& s : showings)
        if (!s.answered && s.widget->isVisible() && s.since.elapsed() >= kFocusWaitMs)
            QTimer::singleShot(0, this, &ModalDriver::answerNext);
    // The newest first: a dialog opened by another one's answer holds that answer until it closes.
    for (int i = showings.size() - 1; i >= 0; --i) {
        const Showing& s = showings[i];
        if (!s.widget->isVisible())
            continue;
        QString problem;
        if (s.answered && !s.answering && s.answeredAt.isValid() && s.answeredAt.elapsed() > kCloseWaitMs)
            problem = QStringLiteral("%1 (%2) stayed open after its answer").arg(named(s.widget), s.text);
        else if (s.since.elapsed() > answerWithinMs)
            problem = QStringLiteral("%1 was still open after %2 ms%3")
                          .arg(named(s.widget))
                          .arg(answerWithinMs)
                          .arg(s.answered ? QString() : QStringLiteral(", never answered"));
        if (!problem.isEmpty()) {
            dismiss(s.widget, problem);
            return;
        }
    }
}

void ModalDriver::dismiss(QWidget* w, const QString& problem) {
    problemList << problem;
    if (Showing* s = showingOf(w))
        s->answered = true;
    QPointer<QWidget> guard(w);
    if (auto* dialog = qobject_cast<QDialog*>(w))
        dialog->reject();
    else
        w->close();
    // A dialog that refuses to be rejected still leaves its loop when hidden.
    if (guard && guard->isVisible())
        guard->hide();
}

bool ModalDriver::waitDone(int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!steps.isEmpty() && clock.elapsed() < timeoutMs)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    if (steps.isEmpty())
        return true;
    QStringList waited;
    for (const Step& step : steps)
        waited << (step.expected.isEmpty() ? QStringLiteral("a modal widget") : step.expected);
    problemList << QStringLiteral("waited %1 ms for %2: never shown").arg(timeoutMs).arg(waited.join(", "));
    return false;
}
