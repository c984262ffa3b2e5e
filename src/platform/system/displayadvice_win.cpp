/*
 * Looks at no environment variable: the answer is null on every call.
 */
#include "displayadvice.h"

namespace platform {

const char* noDisplayAdvice()
{
    return nullptr;
}

} // namespace platform
