#pragma once

#include "platform/Locale.h"

namespace testsupport
{

// A locale that answers what the test set.
struct FixedLocale final : platform::Locale
{
    platform::LocaleInfo info;
    platform::LocaleInfo getUserLocale() const override { return info; }
};

} // namespace testsupport
