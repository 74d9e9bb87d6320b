// Mission descriptions that the text reader refuses, each with the message naming its line.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <stdexcept>
#include <utility>

#include "mps/MpsText.h"

namespace kvtest {

inline void ExpectDescriptionErrors(std::span<const std::pair<const char*, const char*>> cases) {
    for (auto [text, message] : cases) {
        try {
            mps::ParseText(text);
            ADD_FAILURE() << text;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
}

} // namespace kvtest
