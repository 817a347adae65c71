// The copy protocol, and the error basics it reports through.
#include <gtest/gtest.h>

#include <cerrno>

#include "support/error_message.h"
#include "toolkit/classes.h"

namespace {

// Overrides neither Assign nor AssignTo, so a copy into it succeeds only if the source knows how
// to do it.
class TTarget : public TPersistent {
public:
    TOOLKIT_CLASS_NAME(TTarget)
    int Value = 0;
};

// Adds nothing to the protocol on either side, so each copy from or to it ends in the default
// refusal.
class TStranger : public TPersistent {
public:
    TOOLKIT_CLASS_NAME(TStranger)
};

// Knows how to copy itself into a TTarget, which knows nothing of it.
class TSource : public TPersistent {
public:
    TOOLKIT_CLASS_NAME(TSource)
    int Value = 42;
    void AssignTo(TPersistent* dest) override {
        if (auto* target = dynamic_cast<TTarget*>(dest)) {
            target->Value = Value;
            return;
        }
        // The base version raises the error that names both classes.
        TPersistent::AssignTo(dest);
    }
};

// Copies from TSource itself; anything else goes the usual way.
class TTaker : public TPersistent {
public:
    TOOLKIT_CLASS_NAME(TTaker)
    int Value = 0;
    void Assign(TPersistent* source) override {
        if (auto* s = dynamic_cast<TSource*>(source)) {
            // The added 1 tells the two routes apart: 43 means this override made the copy, 42
            // would mean TSource's AssignTo did.
            Value = s->Value + 1;
            return;
        }
        // A null source ends up here as well, because dynamic_cast of a null pointer gives null.
        TPersistent::Assign(source);
    }
};

std::string AssignMessage(TPersistent& dest, TPersistent* source) {
    return testsupport::ErrorMessage<EConvertError>([&] { dest.Assign(source); });
}

}  // namespace

TEST(CopyProtocol, TheSourceIsOfferedTheCopy) {
    TSource source;
    TTarget target;
    // TTarget inherits Assign, which passes the request to TSource's AssignTo, and that writes 42
    // into the target.
    target.Assign(&source);
    EXPECT_EQ(target.Value, 42);
}

TEST(CopyProtocol, AnAssignOverrideTakesWhatItKnows) {
    TSource source;
    TTaker taker;
    taker.Assign(&source);
    EXPECT_EQ(taker.Value, 43);
}

TEST(CopyProtocol, WhenNeitherSideTakesItTheErrorNamesSourceThenDestination) {
    TTarget target;
    TStranger stranger;
    TSource source;
    TTaker taker;
    EXPECT_EQ(AssignMessage(target, &stranger), "Cannot assign a TStranger to a TTarget");
    EXPECT_EQ(AssignMessage(stranger, &target), "Cannot assign a TTarget to a TStranger");
    // The source's AssignTo refuses a class it does not know.
    EXPECT_EQ(AssignMessage(stranger, &source), "Cannot assign a TSource to a TStranger");
    // An override falls back to the protocol for foreign sources.
    EXPECT_EQ(AssignMessage(taker, &stranger), "Cannot assign a TStranger to a TTaker");
}

TEST(CopyProtocol, NullSourceIsNamedNil) {
    TTarget target;
    TTaker taker;
    // There is no object to ask for a class name, so the message puts "nil" in its place.
    EXPECT_EQ(AssignMessage(target, nullptr), "Cannot assign a nil to a TTarget");
    EXPECT_EQ(AssignMessage(taker, nullptr), "Cannot assign a nil to a TTaker");
}

TEST(Errors, MessageIsWhatAndTheHierarchyHolds) {
    try {
        throw EFOpenError("Cannot open file \"x\". Reason");
    } catch (const EStreamError& e) {
        EXPECT_STREQ(e.what(), "Cannot open file \"x\". Reason");
        EXPECT_EQ(e.message(), e.what());
    }
    EXPECT_TRUE((std::is_base_of<Exception, EConvertError>::value));
    EXPECT_TRUE((std::is_base_of<EStreamError, EReadError>::value));
    EXPECT_TRUE((std::is_base_of<std::exception, Exception>::value));
}

TEST(Format, FillsArgumentsAndHandlesLongResults) {
    EXPECT_EQ(Format(SAssignError, "A", "B"), "Cannot assign a A to a B");
    EXPECT_EQ(Format(SUnknownExtension, "xyz"), "Unknown picture file extension (.xyz)");
    // Makes the result longer than 1000 characters, so a small fixed buffer would cut it short.
    std::string longName(1000, 'n');
    std::string text = Format(SFOpenErrorEx, longName.c_str(), "why");
    EXPECT_EQ(text, "Cannot open file \"" + longName + "\". why");
    EXPECT_EQ(Format("%d-%s", 7, ""), "7-");
}

TEST(SysErrorMessage, GivesTheSystemsText) {
    EXPECT_EQ(SysErrorMessage(ENOENT), "No such file or directory");
    EXPECT_EQ(SysErrorMessage(ENOSPC), "No space left on device");
    // The wording for an unknown number depends on the system, so the test asks only that there is
    // some text.
    EXPECT_FALSE(SysErrorMessage(987654).empty());
}
