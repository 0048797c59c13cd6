#pragma once
// The board's USER_PASSWORD_PROTOCOL: the board checks no password itself, so the setup driver
// asks for the user password at power-on whenever one is installed.

#include "platform/protocols/user_password.h"

EFI_STATUS InstallUserPasswordProtocol();
