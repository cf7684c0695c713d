/*
 * Checks that an exception caught through a base class still reports its own class name and
 * message, and that a handler for the stream error base also catches a read error.
 */
#include "rtl/SysUtils.h"
#include <functional>
#include <gtest/gtest.h>

using namespace vekora;

TEST(Exceptions, CarryClassNameAndMessage) {
    struct Case {
        std::function<void()> raise;
        const char* className;
        const char* message;
    };
    const Case cases[] = {
        {[] { throw EConvertError(QStringLiteral("bad")); }, "EConvertError", "bad"},
        {[] { throw EZeroDivide(); }, "EZeroDivide", "Floating point division by zero"},
        {[] { throw EDivByZero(); }, "EDivByZero", "Division by zero"},
        {[] { throw EFOpenError(QStringLiteral("x")); }, "EFOpenError", "x"},
    };
    for (const Case& c : cases) {
        try {
            c.raise();
            // FAIL leaves the whole test function, so the remaining cases are not run after a
            // missing throw.
            FAIL() << "no exception";
        } catch (const Exception& e) {
            // The handler sees only the base type, so the name has to come from the object thrown.
            // The two division errors are built without arguments and supply their own default
            // text.
            EXPECT_EQ(e.ClassName(), QString::fromLatin1(c.className));
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.message));
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(Exceptions, StreamErrorsShareTheirBase) {
    EXPECT_THROW(throw EReadError(QStringLiteral("short")), EStreamError);
}
