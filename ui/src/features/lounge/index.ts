/** The Lounge layer and its page-wide watch, as the frame mounts them. */
export { LoungeScreen } from './LoungeScreen';
export { useLoungeWatch } from './loungeWatch';
export type { ThemeProps } from './themes/contract';
