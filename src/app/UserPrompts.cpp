/*
 * Headless answers: refusals and errors go to standard error as one "tavlo:" line, and every
 * question is declined.
 */
#include "app/UserPrompts.h"

#include <cstdio>

namespace tavlo {

void HeadlessPrompts::refuse(const QString &text)
{
    std::fprintf(stderr, "tavlo: %s\n", qPrintable(text));
}

void HeadlessPrompts::error(const QString &text, const QString &caption)
{
    if (caption.isEmpty())
        std::fprintf(stderr, "tavlo: %s\n", qPrintable(text));
    else
        std::fprintf(stderr, "tavlo: %s: %s\n", qPrintable(caption), qPrintable(text));
}

bool HeadlessPrompts::confirm(const QString &)
{
    // Nobody can answer Yes.
    return false;
}

} // namespace tavlo
