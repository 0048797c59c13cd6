#pragma once
// The board's USER_PASSWORD_PROTOCOL: the board checks no password itself, so the setup driver
// asks for the user password at power-on whenever one is installed. "BoardTestDevices" can
// make the board stand for a platform that did the check before the setup driver ran: the
// power-on prompt is then skipped and the password is asked for on entering setup, where the
// user password gives the user level. The board asks nothing itself, so that is for tests.

#include "platform/protocols/user_password.h"

EFI_STATUS InstallUserPasswordProtocol();
