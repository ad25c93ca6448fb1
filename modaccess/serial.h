#pragma once
// The serial path: the opening handshake and the mailbox exchanges, one
// request frame and one answer frame each.
#include <cstdint>

#include "modaccess/path.h"

namespace modaccess {

uint32_t SerialOpenHandshake(MOD_Path* path);
uint32_t SerialSendMail(MOD_Path* path, const MOD_MailMessage* message, uint16_t timeLimit);
uint32_t SerialReceiveMail(MOD_Path* path, MOD_MailMessage* message, uint16_t timeLimit);

}  // namespace modaccess
