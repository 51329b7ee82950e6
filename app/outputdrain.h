#ifndef OUTPUTDRAIN_H
#define OUTPUTDRAIN_H

class QSerialPort;

// Writes out everything queued on an open port and waits, for a bounded time,
// until the device has sent it at the port's rate.
void drainOutput(QSerialPort &port);

#endif // OUTPUTDRAIN_H
