/** The Settings overlay, as the frame opens it: a chunk of its own with the QR code library. */
import { lazyPart } from '../../components/lazyPart';

const settings = lazyPart(() => import('./SettingsOverlay').then((m) => m.SettingsOverlay));

export const SettingsOverlay = settings.Part;
export const loadSettings = settings.load;
