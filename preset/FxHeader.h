#pragma once

#include "preset/FxHeaderStruct.h"

#include <QObject>

// Holds the current plug-in description and announces whether it is usable.
class FxHeader : public QObject {
    Q_OBJECT
public:
    FxHeaderStruct current;

    explicit FxHeader(QObject* parent = nullptr);

    // A description is usable with a name, an ID and 1 to kMaxParameterCount parameters.
    static bool isValid(const FxHeaderStruct& description);

signals:
    void headerIsValid(bool boolean = true);

public slots:
    void receiveParameters(FxHeaderStruct* dat);
};
