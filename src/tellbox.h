// The program's entry and its two boxes.
#pragma once

#include "message_request.h"
#include "platform.h"

// Shows the usage box, or the message the argument string describes; returns the box's result.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR argument, int showCommand);

// Shows how to call the program; returns the box's result.
int ShowUsage();

// Shows the parsed message in an information box; returns the box's result.
int ShowMessageRequest(MessageRequest request);
