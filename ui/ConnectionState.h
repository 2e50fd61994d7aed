#pragma once

// 0 disconnected, 1 connected, 2 ports open but the device does not answer.
using ConnectionState = int;
