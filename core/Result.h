#pragma once

#include <QString>

#include <utility>

// How core code says that something failed: the outcome carries its one-line message, and only the
// command line or the window shows it. A failure always has a message; success has none.
class Status {
public:
    Status() = default;
    static Status success() { return Status(); }
    static Status failure(const QString& message) {
        Status status;
        status.failed = true;
        status.text = message;
        return status;
    }

    bool ok() const { return !failed; }
    explicit operator bool() const { return ok(); }
    const QString& message() const { return text; }

private:
    bool failed = false;
    QString text;
};

// A value, or the Status that says why there is none.
template <typename T> class Result {
public:
    Result(T value) : held(std::move(value)) {}
    Result(Status failure) : outcome(std::move(failure)) {}

    bool ok() const { return outcome.ok(); }
    explicit operator bool() const { return ok(); }
    const QString& message() const { return outcome.message(); }
    const Status& status() const { return outcome; }
    const T& value() const { return held; }
    T& value() { return held; }

private:
    T held{};
    Status outcome;
};
