/** The program's desktop services: the system opener, the error log's folder and the tray's text. */
import { call } from '../call';

export const openExternal = (url: string) => call('open_external', { url });
export const revealErrorLog = () => call('error_log_reveal');
export const setTrayPlaying = (name: string | null) => call('tray_playing_set', { name });
