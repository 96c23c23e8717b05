#!/usr/bin/python3
"""A VISA client nobody here wrote (pyvisa with the pyvisa-py backend) talks
to marlix-analyzer over a SCPI socket: identity, options, the error queue, a
trace mean after a sweep, an injected fault seen as an error queue entry, and
a script's session: settings read back, the formatted trace and stimulus.

Usage: pyvisa_client.py <path of marlix-analyzer>
"""
import json
import os
import subprocess
import sys
import tempfile

import pyvisa


def main():
    server = sys.argv[1]
    with tempfile.TemporaryDirectory() as tmp:
        profile = os.path.join(tmp, "profile.json")
        with open(profile, "w") as f:
            json.dump({
                "identity": "Calvora,T4412A,MY61100123,A.14.20.05",
                "options": "010,103,S93",
                "noise": 0,
                "faults": [{"operation": "Channel.SetPortPower", "call": 1,
                            "description": "Source unleveled on port 1"}],
            }, f)
        env = dict(os.environ, MARLIX_ANALYZER=profile, HOME=tmp)
        proc = subprocess.Popen([server, "--listen", "127.0.0.1:0"], env=env,
                                stdout=subprocess.PIPE, text=True)
        try:
            first = proc.stdout.readline().strip()
            assert first.startswith("Listening on 127.0.0.1:"), first
            port = int(first.rsplit(":", 1)[1])
            run(port)
        finally:
            proc.terminate()
            proc.wait(timeout=10)
    print("pyvisa client: all checks passed")


def run(port):
    rm = pyvisa.ResourceManager("@py")
    inst = rm.open_resource(f"TCPIP::127.0.0.1::{port}::SOCKET",
                            read_termination="\n", write_termination="\n", timeout=5000)
    try:
        check(inst.query("*IDN?") == "Calvora,T4412A,MY61100123,A.14.20.05", "*IDN?")
        check(inst.query("*OPT?") == "010,103,S93", "*OPT?")
        check(inst.query("SYST:ERR?") == '+0,"No error"', "empty error queue")

        # A 0 dBm source into its own receiver over a CW sweep: the healthy
        # profile's receiver A of port 1 reads the source power plus -0.85 dB.
        inst.write("SENS1:SWE:TYPE CW")
        inst.write("CALC1:MEAS1:PAR 'A',1")
        inst.write("SOUR1:POW1:LEV 0")           # fails: the injected fault
        inst.write("SOUR1:POW1:LEV 0")           # the second call succeeds
        check(inst.query("INIT1:CONT OFF;:INIT1:IMM;*OPC?") == "1", "sweep completes")
        mean = float(inst.query("CALC1:MEAS1:FUNC:TYPE MEAN;:CALC1:MEAS1:FUNC:DATA?"))
        check(abs(mean - (-0.85)) < 1e-9, f"trace mean {mean}")

        entry = inst.query("SYST:ERR?")
        check(entry.startswith("-200,") and "Source unleveled on port 1" in entry,
              f"fault as an error queue entry: {entry}")
        check(inst.query("SYST:ERR?") == '+0,"No error"', "queue empty again")
        inst.write("NO:SUCH:COMMand")
        check(int(inst.query("*ESR?")) & 0x20, "command error bit")
        check(inst.query("SYST:ERR?") == '-113,"Undefined header"', "unknown command")
        script(inst)
    finally:
        inst.close()
        rm.close()


def script(inst):
    """What an instrument script does: settings on lines of their own, each
    read back, a sweep, then the formatted trace and the stimulus values."""
    inst.write("FORM:DATA ASCii")
    inst.write("SENS1:SWE:TYPE LIN")
    inst.write("SENS1:FREQ:STAR 1.5e9")
    check(float(inst.query("SENS1:FREQ:STAR?")) == 1.5e9, "start frequency read back")
    inst.write("SENS1:FREQ:STOP 2.5e9")
    inst.write("SENS1:SWE:POIN 21")
    check(inst.query("SENS1:SWE:POIN?") == "21", "point count read back")
    inst.write("INIT1:CONT OFF")
    inst.write("INIT1:IMM")
    check(inst.query("*OPC?") == "1", "sweep completes")
    data = inst.query_ascii_values("CALC1:MEAS1:DATA:FDATA?")
    check(len(data) == 21, f"{len(data)} trace values")
    stimulus = inst.query_ascii_values("SENS1:X?")
    check(len(stimulus) == 21 and stimulus[0] == 1.5e9 and stimulus[-1] == 2.5e9
          and abs(stimulus[1] - 1.55e9) < 1e-3, f"stimulus {stimulus[:2]}...{stimulus[-1:]}")
    inst.write("CALC1:MEAS1:FUNC:TYPE MEAN")
    mean = float(inst.query("CALC1:MEAS1:FUNC:DATA?"))
    check(abs(mean - sum(data) / len(data)) < 1e-9, f"mean {mean} of the trace read")
    check(inst.query("SYST:ERR?") == '+0,"No error"', "no error from the script")
    # A query that fails answers nothing, as an instrument's; the error says why.
    inst.timeout = 300
    try:
        inst.query("SOUR1:POW9:LEV?")
        check(False, "a failed query answered")
    except pyvisa.errors.VisaIOError:
        pass
    inst.timeout = 5000
    check(inst.query("SYST:ERR?") == '-114,"Header suffix out of range"', "port 9 refused")


def check(ok, what):
    if not ok:
        print(f"FAILED: {what}", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
