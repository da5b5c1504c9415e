/*
 * Answers modal dialogs while the test is blocked inside them. Tests queue steps in the order the
 * dialogs will appear; a timer calls poll, which records the active modal widget in seenList,
 * takes the next step and runs it on that widget. A dialog without a step, or of another kind than
 * the step expects, goes to problemList and is closed, so the test does not hang in it. waitDone
 * runs the event loop until the steps are used up.
 */
#include "ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

ModalDriver::ModalDriver() {
    connect(&timer, &QTimer::timeout, this, &ModalDriver::poll);
    // The timer also fires in the nested event loop of a dialog's exec(), which is how poll gets a
    // turn while the caller is blocked.
    timer.start(5);
}

ModalDriver::~ModalDriver() = default;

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
        // Qt's own overwrite question is answered as confirmed: a nested modal opened from inside this
        // step could not be reached by the driver's timer.
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
        dialog->selectFile(path);
        // Through QDialog: QFileDialog overrides accept() as protected, and its override checks the name.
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

// qobject_cast also accepts subclasses, so a derived message box still counts as "QMessageBox".
// Other widgets go by their own class name.
static QString kindOf(QWidget* w) {
    if (qobject_cast<QMessageBox*>(w))
        return QStringLiteral("QMessageBox");
    if (qobject_cast<QFileDialog*>(w))
        return QStringLiteral("QFileDialog");
    if (qobject_cast<QInputDialog*>(w))
        return QStringLiteral("QInputDialog");
    return QString::fromLatin1(w->metaObject()->className());
}

void ModalDriver::poll() {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->isVisible())
        return;
    // A dialog gets one step only. Without this, a later tick on the same dialog would use up the
    // step meant for the next one.
    for (const auto& done : handled)
        if (done == w)
            return;
    handled.append(w);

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
    // Recorded before the step is looked at, so unexpected dialogs are listed too.
    seenList.append(seen);

    if (steps.isEmpty()) {
        problemList << QStringLiteral("unexpected %1 \"%2\" (%3)").arg(seen.kind, seen.title, seen.text);
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->reject();
        else
            w->close();
        return;
    }
    // Taken even when the kind turns out wrong, so the steps after it still line up with the
    // dialogs that follow.
    Step step = steps.takeFirst();
    if (!step.expected.isEmpty() && step.expected != seen.kind) {
        problemList << QStringLiteral("expected %1, got %2 \"%3\" (%4)")
                           .arg(step.expected, seen.kind, seen.title, seen.text);
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->reject();
        else
            w->close();
        return;
    }
    step.run(w);
}

// True says only that the queue is empty. A mismatched step counts as taken, so problemList has to
// be checked as well.
bool ModalDriver::waitDone(int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!steps.isEmpty() && clock.elapsed() < timeoutMs)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return steps.isEmpty();
}
