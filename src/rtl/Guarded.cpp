#include "rtl/Guarded.h"

#include "rtl/Exceptions.h"

bool GuardedCall(const std::function<void()>& action, const ErrorReporter& report)
{
    try {
        action();
        return true;
    } catch (const EAbort&) {
        // The silent abort: whoever raised it has said what was wrong.
    } catch (const std::exception& error) {
        if (report)
            report(error);
    } catch (...) {
        if (report)
            report(Exception());
    }
    return false;
}
