/**
 * Entry to the Lounge and the window's fullscreen following it: start in the Lounge when asked, open it
 * when the window is already fullscreen, and keep fullscreen equal to `active`.
 * F11 is the keyboard watcher's first rule.
 */
import { useEffect, useRef } from 'react';
import { appWindow } from '../../platform/plugins';
import { useStore } from '../../data/state/store';
import { useSettingsQuery } from '../../data/settings/queries';
import { useSessionQuery } from '../../data/settings/session';
import { loungeActions, loungeStore } from '../../data/state/lounge';

export function useLoungeWatch(): void {
  const active = useStore(loungeStore, (s) => s.active);
  const settings = useSettingsQuery();
  const session = useSessionQuery();

  // Start in the Lounge: considered once each time the frame is set up.
  const startConsidered = useRef(false);
  const settingsReady = settings.isFetched;
  const sessionReady = session.isFetched;
  const wanted = settings.data?.big_screen_on_start === true || session.data?.big_picture === true;
  useEffect(() => {
    if (startConsidered.current || !settingsReady || !sessionReady) return;
    startConsidered.current = true;
    if (!wanted) return;
    let stopWaiting: (() => void) | null = null;
    let done = false;
    appWindow.isVisible().then(
      (visible) => {
        if (done) return;
        if (visible) {
          loungeActions.setActive(true);
          return;
        }
        stopWaiting = appWindow.onFocusChanged((focused) => {
          if (!focused || done) return;
          done = true;
          stopWaiting?.();
          loungeActions.setActive(true);
        });
      },
      () => {},
    );
    return () => {
      done = true;
      stopWaiting?.();
    };
  }, [settingsReady, sessionReady, wanted]);

  // A window that is already fullscreen when the frame first shows opens the Lounge.
  useEffect(() => {
    let cancelled = false;
    appWindow.isFullscreen().then(
      (fullscreen) => {
        if (fullscreen && !cancelled) loungeActions.setActive(true);
      },
      () => {},
    );
    return () => {
      cancelled = true;
    };
  }, []);

  const applied = useRef(false);
  useEffect(() => {
    if (active === applied.current) return;
    applied.current = active;
    void appWindow.setFullscreen(active).catch(() => {});
  }, [active]);
}
