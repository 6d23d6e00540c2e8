/** The Group tab (a chunk of its own with the polls, loaded on first use), and the Friends strip that the Library shows. */
import { lazyPart } from '../../components/lazyPart';

const group = lazyPart(() => import('./GroupScreen').then((m) => m.GroupScreen));

export const GroupScreen = group.Part;
export const loadGroup = group.load;
export { FriendsStrip } from './FriendsPlayingSection';
