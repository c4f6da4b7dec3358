// A key's name for test traces, from Qt's own key enumeration ("Key_Down", ...).
#pragma once

#include <QMetaEnum>
#include <Qt>

inline const char* KeyName(Qt::Key key)
{
    return QMetaEnum::fromType<Qt::Key>().valueToKey(key);
}
