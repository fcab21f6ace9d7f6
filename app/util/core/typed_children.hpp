#pragma once

// Child lookups by C++ type. QObject::findChild<T*> and findChildren<T*> match by
// meta-object, so for a class without Q_OBJECT they return any object of its nearest base
// that has one, cast to T: the first QWidget of a subtree passes for a form, a chip or a
// label. These match with dynamic_cast, so what they return is a T. The order is Qt's: the
// single lookup tries every direct child before descending, the list is depth-first.
// scripts/check-child-lookups sends lookups of such classes here.

#include <QList>
#include <QObject>
#include <QString>

namespace tarvello::app {

template <class T>
T* childOfType(const QObject* root, const QString& name = QString(),
               Qt::FindChildOptions options = Qt::FindChildrenRecursively) {
    if (root == nullptr) return nullptr;
    const QObjectList& children = root->children();
    for (QObject* child : children) {
        if (auto* typed = dynamic_cast<T*>(child); typed && (name.isNull() || child->objectName() == name))
            return typed;
    }
    if (!(options & Qt::FindChildrenRecursively)) return nullptr;
    for (QObject* child : children) {
        if (T* found = childOfType<T>(child, name, options)) return found;
    }
    return nullptr;
}

template <class T>
QList<T*> childrenOfType(const QObject* root, const QString& name = QString(),
                         Qt::FindChildOptions options = Qt::FindChildrenRecursively) {
    QList<T*> out;
    if (root == nullptr) return out;
    for (QObject* child : root->findChildren<QObject*>(name, options)) {
        if (auto* typed = dynamic_cast<T*>(child)) out.append(typed);
    }
    return out;
}

template <class T>
T* childOfType(const QObject* root, Qt::FindChildOptions options) {
    return childOfType<T>(root, QString(), options);
}

template <class T>
QList<T*> childrenOfType(const QObject* root, Qt::FindChildOptions options) {
    return childrenOfType<T>(root, QString(), options);
}

}  // namespace tarvello::app
