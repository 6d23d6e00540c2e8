/**
 * The running-game watch: which game runs now (Steam first, then Battle.net under its pseudo id), held for
 * a 6 s grace after it ends so that a brief gap in the answers does not flicker the chip and tray text.
 */
import { useQuery } from '@tanstack/react-query';
import { useEffect, useRef, useState } from 'react';
import { appWindow } from '../platform/plugins';
import { keys } from '../data/keys';
import { loungeActions, loungeStore } from '../data/state/lounge';
import { useStore } from '../data/state/store';
import { fetchRunningApp } from '../data/updates/steam';

export const RUNNING_GRACE_MS = 6000;

export function useRunningGameWatch(): void {
  const active = useStore(loungeStore, (s) => s.active);
  const query = useQuery({
    queryKey: keys.runningApp,
    queryFn: fetchRunningApp,
    refetchInterval: active ? 1500 : 5000,
    refetchIntervalInBackground: true,
    retry: 0,
  });
  const { refetch } = query;
  const raw = query.data;
  const [withGrace, setWithGrace] = useState<number | null>(null);

  useEffect(() => {
    if (active) void refetch();
  }, [active, refetch]);

  useEffect(() => {
    if (raw === undefined) return;
    if (raw !== null) {
      setWithGrace(raw);
      return;
    }
    const timer = setTimeout(() => setWithGrace(null), RUNNING_GRACE_MS);
    return () => clearTimeout(timer);
  }, [raw]);

  const previous = useRef<number | null>(null);
  useEffect(() => {
    const before = previous.current;
    previous.current = withGrace;
    loungeActions.setRunningAppId(withGrace);
    if (before !== null && withGrace === null && loungeStore.get().active) {
      // Back from the game inside the Lounge: bring the window forward.
      void appWindow
        .unminimize()
        .catch(() => {})
        .then(() => appWindow.setFocus())
        .catch(() => {});
    }
  }, [withGrace]);
}
