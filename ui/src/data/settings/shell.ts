/** The program's desktop services: the system opener, the error log's folder and the tray's text. */
import { invokeCommand } from '../../platform/commands';

export const openExternal = (url: string) => invokeCommand('open_external', { url });
export const revealErrorLog = () => invokeCommand('error_log_reveal');
export const setTrayPlaying = (name: string | null) => invokeCommand('tray_playing_set', { name });
