/** The Group tab, and the Friends strip that the Library shows. */
export { GroupScreen } from './GroupScreen';
export { FriendsStrip } from './FriendsPlayingSection';
