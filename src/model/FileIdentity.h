#pragma once

// FileIdentity lives in the safe-file layer.
#include "file/FileIdentity.h"
