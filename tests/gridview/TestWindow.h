// The window the grid view's tests share: a grid view 400 by 300 pixels over a model, shown on the
// offscreen platform.
#pragma once

#include "gridview/GridView.h"

#include <QAbstractItemModel>
#include <QTest>

#include <gtest/gtest.h>

// Puts model into view and shows it; a fatal failure when the window is never exposed.
inline void ShowTestWindow(GridView& view, QAbstractItemModel& model)
{
    view.resize(400, 300);
    view.setModel(&model);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
}
