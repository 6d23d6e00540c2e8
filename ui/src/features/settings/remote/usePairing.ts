/**
 * Pairing a phone: a held code, the device ids listed when it was asked for, and the outcome. While a code
 * is held, the first listed device that was not there at the start ends the pairing; the code is dropped
 * when the server stops running. Everything is forgotten when the section goes away.
 */
import { useEffect, useRef, useState } from 'react';
import { settingsText } from '../../../texts/settings';
import type { PairedDevice, PairingCode } from '../../../data/remote/types';
import { cancelPairing, startPairing } from '../../../data/remote/queries';

export interface HeldCode extends PairingCode {
  /** Changes with every answer, so a new code restarts its countdown even when the answer is equal. */
  serial: number;
}

export function firstNewDevice(devices: readonly PairedDevice[], remembered: ReadonlySet<string>): PairedDevice | null {
  return devices.find((d) => !remembered.has(d.id)) ?? null;
}

export function usePairing(devices: PairedDevice[] | undefined, running: boolean) {
  const [code, setCode] = useState<HeldCode | null>(null);
  const [pairedName, setPairedName] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  // The ids listed when pairing started; "first answer" when no list had arrived yet, so that the first list
  // to arrive is taken as the starting point rather than counted as new devices.
  const remembered = useRef<Set<string> | 'first answer' | null>(null);
  const serial = useRef(0);
  const currentDevices = useRef(devices);
  currentDevices.current = devices;
  const alive = useRef(true);

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  useEffect(() => {
    if (code === null || remembered.current === null || !devices) return;
    if (remembered.current === 'first answer') {
      remembered.current = new Set(devices.map((d) => d.id));
      return;
    }
    const found = firstNewDevice(devices, remembered.current);
    if (!found) return;
    setPairedName(found.name);
    setCode(null);
    remembered.current = null;
  }, [devices, code]);

  useEffect(() => {
    if (!running) setCode(null);
  }, [running]);

  const start = async () => {
    setError(null);
    setPairedName(null);
    const listed = currentDevices.current;
    remembered.current = listed ? new Set(listed.map((d) => d.id)) : 'first answer';
    try {
      const answer = await startPairing();
      if (!alive.current) return;
      serial.current += 1;
      setCode({ ...answer, serial: serial.current });
    } catch {
      if (!alive.current) return;
      setError(settingsText.pairFailed);
    }
  };

  const cancel = () => {
    setCode(null);
    remembered.current = null;
    void cancelPairing().catch(() => {});
  };

  return { code, pairedName, error, start, cancel };
}
