// The application's standard error box, and the wrapper that every user-interface handler runs
// in: an exception that leaves a handler is shown there, and the program goes on.
#pragma once

#include <QString>
#include <exception>

#include "platform/Exception.h"
#include "widgets/QtText.h"

inline const QString ApplicationTitle = QStringLiteral("Veldrin");

void ShowErrorBox(const QString& message);

template <class Handler>
void Guarded(Handler&& handler) {
    try {
        handler();
    } catch (const std::exception& e) {  // Exception and the standard library's alike
        ShowErrorBox(FromStd(e.what()));
    }
}
