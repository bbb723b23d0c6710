#include "Exceptions.h"

namespace fendro {

void RaiseInOutError(int errorCode) {
  throw EInOutError(errorCode, IoErrorMessage(errorCode));
}

}  // namespace fendro
