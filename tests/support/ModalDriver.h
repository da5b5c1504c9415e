#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

// Drives the modal dialogs a command opens, in order: queue what to do with each next modal widget,
// trigger the command, then assert on what the user saw.
//
// Every modal widget is caught by its show event, so none slips between two looks, and is answered once
// the window system gave it the focus, as a user sees it, from a fresh zero timer that fires inside a
// dialog opened by another one's answer too. A widget that appears with nothing queued or of another
// kind, one its answer left open, and one still open answerWithinMs after it appeared are closed and
// named in problems(): a test fails within seconds, it never hangs.
class ModalDriver : public QObject {
    Q_OBJECT
public:
    // What one modal widget showed when the driver reached it.
    struct Seen {
        QString kind;      // "QMessageBox", "QFileDialog", "QInputDialog" or the widget's class name
        QString title;     // window title (the caption of a file dialog)
        QString text;      // message text, input dialog label, or file dialog name filters joined by ";;"
        QString directory; // file dialogs: the directory shown when it opened
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons; // message boxes
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        QString inputText; // input dialogs: the proposed text
    };

    explicit ModalDriver(int answerWithinMs = 5000);
    ~ModalDriver() override;

    void pressButton(QMessageBox::StandardButton button);
    void chooseFile(const QString& path);
    void cancelFileDialog();
    void enterText(const QString& text);
    void cancelInput();
    // Any other modal widget; the function must close it.
    void act(std::function<void(QWidget*)> handler);

    const QList<Seen>& seen() const { return seenList; }
    // Steps still queued.
    int pending() const { return steps.size(); }
    // Widgets that appeared with nothing queued, of another kind than queued, left open by their answer
    // or never answered, and steps waited for in vain; each of them was closed.
    const QStringList& problems() const { return problemList; }
    // Runs the event loop until every queued step ran or the timeout passed; true when all ran.
    bool waitDone(int timeoutMs = 5000);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Step {
        QString expected;
        std::function<void(QWidget*)> run;
    };
    // One showing of a modal widget: the same dialog shown again is a new one to answer.
    struct Showing {
        QPointer<QWidget> widget;
        QElapsedTimer since;
        bool answered = false;
        bool answering = false;   // its answer is running, maybe in a loop of its own
        QElapsedTimer answeredAt; // when its answer returned
        QString text;             // what it showed, for a problem
    };
    Showing* showingOf(QWidget* w);
    void queue(const QString& expected, std::function<void(QWidget*)> run);
    void noteShown(QWidget* w);
    void answerNext();
    void answer(QWidget* w);
    void watch();
    void dismiss(QWidget* w, const QString& problem);
    Seen look(QWidget* w) const;

    const int answerWithinMs;
    QList<Step> steps;
    QList<Seen> seenList;
    QStringList problemList;
    QList<Showing> showings;
    QTimer watchdog;
};
