/**
 * The framework operations the page uses beyond its own commands: the current window, the updater, the
 * process restart and the file chooser. Each is one call over the same bridge ("plugin:NAME|COMMAND").
 */
import { invoke, subscribe } from './ipc';

/** Events of the window that the framework sends to the page. */
export const WINDOW_FOCUS_EVENT = 'window://focus';
export const WINDOW_BLUR_EVENT = 'window://blur';
/** Download progress of an update install, one event per step. */
export const UPDATER_PROGRESS_EVENT = 'updater://progress';

export const appWindow = {
  isVisible: () => invoke<boolean>('plugin:window|is_visible'),
  isFullscreen: () => invoke<boolean>('plugin:window|is_fullscreen'),
  setFullscreen: (value: boolean) => invoke<null>('plugin:window|set_fullscreen', { value }),
  unminimize: () => invoke<null>('plugin:window|unminimize'),
  setFocus: () => invoke<null>('plugin:window|set_focus'),
  /** Calls back with true when the window gains the focus and false when it loses it. */
  onFocusChanged(handler: (focused: boolean) => void): () => void {
    const stopFocus = subscribe(WINDOW_FOCUS_EVENT, () => handler(true));
    const stopBlur = subscribe(WINDOW_BLUR_EVENT, () => handler(false));
    return () => {
      stopFocus();
      stopBlur();
    };
  },
};

/** An update that the manifest offers. */
export interface Update {
  currentVersion: string;
  version: string;
  date: string | null;
  body: string | null;
  rawJson: unknown;
}

export type DownloadEvent =
  | { event: 'Started'; data: { contentLength?: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished'; data?: unknown };

export const updater = {
  /** The newer release described by the manifest, or null when this one is current. */
  check: () => invoke<Update | null>('plugin:updater|check'),
  /** Downloads, verifies and installs `update`; resolves once it is installed. */
  async downloadAndInstall(update: Update, onEvent: (event: DownloadEvent) => void): Promise<void> {
    const stop = subscribe<DownloadEvent>(UPDATER_PROGRESS_EVENT, onEvent);
    try {
      await invoke<null>('plugin:updater|download_and_install', { version: update.version });
    } finally {
      stop();
    }
  },
};

export const processControl = {
  relaunch: () => invoke<null>('plugin:process|restart'),
};

export interface OpenDialogOptions {
  multiple?: boolean;
  directory?: boolean;
  filters?: Array<{ name: string; extensions: string[] }>;
}

export const dialog = {
  /** The chosen file path, or null when the user cancelled. */
  open: (options: OpenDialogOptions) => invoke<string | null>('plugin:dialog|open', { options }),
};
