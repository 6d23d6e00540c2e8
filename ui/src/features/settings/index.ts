/** The Settings overlay, as the frame opens it. */
export { SettingsOverlay } from './SettingsOverlay';
