#pragma once

#include "preset/FxHeaderStruct.h"

#include <QAbstractListModel>
#include <QList>

// The VST list: the plug-in descriptions met so far, shown in the dock, savable as an .oxl file.
class OxlXml : public QAbstractListModel {
    Q_OBJECT
public:
    explicit OxlXml(QWidget* parent);
    ~OxlXml() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void addVst(FxHeaderStruct* header);
    void clear();
    bool isSaved() const;
    bool isEmpty() const;
    void openFile(const char* fileName);
    void saveFile(const char* fileName);

signals:
    void validHeader(FxHeaderStruct* data);

public slots:
    void loadVst(QModelIndex index);

private:
    QWidget* parentWidget;
    QList<FxHeaderStruct*> entries;
    bool saved;
};
