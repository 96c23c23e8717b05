#!/usr/bin/python3
"""Times what instrument scripts do most: a setting written, then a query,
through pyvisa with the pyvisa-py backend against marlix-analyzer.

Usage: pyvisa_round_trip.py PORT [REPEATS]
Prints the median and the slowest write-then-query round trip in ms.
"""
import statistics
import sys
import time

import pyvisa


def main():
    port = int(sys.argv[1])
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 50
    rm = pyvisa.ResourceManager("@py")
    inst = rm.open_resource(f"TCPIP::127.0.0.1::{port}::SOCKET",
                            read_termination="\n", write_termination="\n", timeout=5000)
    try:
        inst.query("*IDN?")
        times = []
        for i in range(repeats):
            start = time.perf_counter()
            inst.write(f"SENS1:FREQ:STOP {1e9 + i * 1e6:.0f}")
            inst.query("*OPC?")
            times.append((time.perf_counter() - start) * 1e3)
        print(f"{statistics.median(times):.3f} {max(times):.3f}")
    finally:
        inst.close()
        rm.close()


if __name__ == "__main__":
    main()
