// The copy protocol of persistent objects.
#include "toolkit/classes.h"

// The destination asks the source to copy itself; a source that does not
// know the destination ends in the destination's AssignError.
void TPersistent::Assign(TPersistent* source) {
    if (source == nullptr) AssignError(nullptr);
    source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent* dest) {
    if (dest == nullptr)
        throw EConvertError(Format(SAssignError, ClassName(), "nil"));
    dest->AssignError(this);
}

void TPersistent::AssignError(const TPersistent* source) const {
    throw EConvertError(Format(SAssignError, source ? source->ClassName() : "nil", ClassName()));
}
