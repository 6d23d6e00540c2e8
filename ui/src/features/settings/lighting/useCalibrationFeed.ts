/**
 * Keeps the devices on the calibration view while it is open: the view goes out at opening, every 30 s and
 * whenever it differs from the last one sent; closing (or unmounting) sends null once, so the devices
 * leave the reference colour whatever else happened.
 */
import { useEffect, useRef } from 'react';
import type { CalibrationView } from '../../../data/lighting/types';
import { sendCalibrationView } from '../../../data/lighting/queries';

export const CALIBRATION_RESEND_MS = 30_000;

/** `view` is null while closed. */
export function useCalibrationFeed(view: CalibrationView | null): void {
  const open = view !== null;
  const text = JSON.stringify(view);
  const latest = useRef(view);
  latest.current = view;
  const sent = useRef<string | null>(null);

  useEffect(() => {
    const current = latest.current;
    if (current === null || text === sent.current) return;
    sent.current = text;
    void sendCalibrationView(current);
  }, [text]);

  useEffect(() => {
    if (!open) return;
    const timer = setInterval(() => {
      if (latest.current === null) return;
      sent.current = JSON.stringify(latest.current);
      void sendCalibrationView(latest.current);
    }, CALIBRATION_RESEND_MS);
    return () => {
      clearInterval(timer);
      sent.current = null;
      void sendCalibrationView(null);
    };
  }, [open]);
}
